/*
 * Shows an up-down control as two stacked arrow buttons filling the control's rectangle. A click
 * on either is handed to the model as a left press and release at the middle of that half of the
 * control, so the model's own hit test decides which way to step.
 */
#include "up_down_view.h"

#include "user_input.h"

#include "platform/ui/window_system.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace qtui {
namespace {

QToolButton* arrowButton(Qt::ArrowType arrow, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    // The arrows never take the focus, so clicking them leaves it where it was; expanding lets the
    // two split the height between them.
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return button;
}

// A press in the middle of the upper or the lower half of the model's control.
void postArrow(HWND window, bool up)
{
    RECT client;
    GetClientRect(window, &client);
    // A client area of 16 by 24 gives (8, 6) for up and (8, 18) for down.
    const QPoint point(static_cast<int>(client.right / 2),
                       static_cast<int>(up ? client.bottom / 4 : client.bottom * 3 / 4));
    PostMouse(window, WM_LBUTTONDOWN, point);
    PostMouse(window, WM_LBUTTONUP, point);
}

} // namespace

UpDownView::UpDownView(ViewHost& host, HWND window) : WindowView(host, window)
{
    auto* arrows = new QWidget(host.WidgetOf(GetParent(window)));
    auto* layout = new QVBoxLayout(arrows);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QToolButton* up = arrowButton(Qt::UpArrow, arrows);
    QToolButton* down = arrowButton(Qt::DownArrow, arrows);
    layout->addWidget(up);
    layout->addWidget(down);
    QObject::connect(up, &QToolButton::clicked, arrows, [window] { postArrow(window, true); });
    QObject::connect(down, &QToolButton::clicked, arrows, [window] { postArrow(window, false); });
    SetWidget(arrows);
}

} // namespace qtui
