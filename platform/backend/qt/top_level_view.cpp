#include "top_level_view.h"

#include "model_access.h"
#include "user_input.h"

#include "platform/ui/messages.h"
#include "platform/ui/window_system.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>

namespace qtui {
namespace {

class TopLevelWidget : public QWidget {
public:
    TopLevelWidget(HWND window, QWidget* owner) : QWidget(owner, Qt::Dialog), m_window(window) {}

    bool userResizable = false;

protected:
    // The close box is the model's to act on: the window stays until the
    // model destroys or hides it.
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        PostClose(m_window);
    }

    // A press on the window's own surface (its controls take their own):
    // the window's hit test says whether it is a caption to drag by.
    void mousePressEvent(QMouseEvent* event) override
    {
        const QPoint screen = event->globalPosition().toPoint();
        if (event->button() == Qt::LeftButton &&
            SendMessageW(m_window, WM_NCHITTEST, 0, MAKELPARAM(screen.x(), screen.y())) == HTCAPTION) {
            if (windowHandle() == nullptr || !windowHandle()->startSystemMove()) {
                m_dragging = true;
                m_dragOffset = screen - pos();
            }
            return;
        }
        if (event->button() == Qt::LeftButton)
            PostMouse(m_window, WM_LBUTTONDOWN, event->position().toPoint());
        else if (event->button() == Qt::RightButton)
            PostMouse(m_window, WM_RBUTTONDOWN, event->position().toPoint());
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (m_dragging)
            move(event->globalPosition().toPoint() - m_dragOffset);
        else
            PostMouse(m_window, WM_MOUSEMOVE, event->position().toPoint(), event->buttons());
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (m_dragging) {
            m_dragging = false;
            return;
        }
        if (event->button() == Qt::LeftButton)
            PostMouse(m_window, WM_LBUTTONUP, event->position().toPoint());
        else if (event->button() == Qt::RightButton)
            PostMouse(m_window, WM_RBUTTONUP, event->position().toPoint());
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            PostMouse(m_window, WM_LBUTTONDBLCLK, event->position().toPoint());
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (userResizable && event->spontaneous())
            PostResize(m_window, event->size());
    }

private:
    HWND m_window;
    bool m_dragging = false;
    QPoint m_dragOffset;
};

// Puts a window's client area at `place`. A place with its frame would
// be wrong for a window the desktop has not framed yet (one that a box
// made while it was still hidden): it is taken as the client's, and each
// page would stand a title bar higher than the one before.
void placeClientAt(QWidget* widget, QPoint place) { widget->setGeometry(QRect(place, widget->size())); }

Qt::WindowFlags flagsFor(DWORD style)
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    return flags;
}

} // namespace

TopLevelView::TopLevelView(ViewHost& host, HWND window) : WindowView(host, window)
{
    auto* widget = new TopLevelWidget(window, host.WidgetOf(GetParent(window)));
    widget->setWindowFlags(flagsFor(WindowStyle(window)));
    SetWidget(widget);
}

TopLevelView::~TopLevelView()
{
    // An owner still hidden as its page goes (Back) is shown again in the
    // page's place; a dialog over a shown owner leaves no place to take.
    QWidget* widget = Widget();
    if (widget != nullptr && widget->isVisible() && widget->parentWidget() != nullptr &&
        !widget->parentWidget()->isVisible())
        Host().NoteVacatedPlace(widget->parentWidget(), widget->geometry().topLeft());
}

void TopLevelView::SyncStyle(DWORD style)
{
    QWidget* widget = Widget();
    m_resizable = (style & WS_THICKFRAME) != 0;
    static_cast<TopLevelWidget*>(widget)->userResizable = m_resizable;
    const Qt::WindowFlags flags = flagsFor(style);
    if (widget->windowFlags() != flags) {
        // New flags hide a window; it comes back as it was.
        const bool visible = widget->isVisible();
        widget->setWindowFlags(flags);
        if (visible)
            widget->show();
    }
    SyncRectangle();
}

void TopLevelView::SyncText() { Widget()->setWindowTitle(WindowText(Window())); }

void TopLevelView::SyncRectangle()
{
    // The model's size is the client area; where the window stands is the
    // desktop's business (it is centred when it first appears).
    const QSize size = WindowRectangle(Window()).size();
    if (m_resizable) {
        Widget()->setMinimumSize(0, 0);
        Widget()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        Widget()->resize(size);
    } else {
        Widget()->setFixedSize(size);
    }
}

void TopLevelView::SyncEnabled(bool /*enabled*/) {}

void TopLevelView::SyncShown(bool shown)
{
    QWidget* widget = Widget();
    if (!shown) {
        widget->hide();
        return;
    }
    QWidget* owner = widget->parentWidget();
    const HWND ownerWindow = WindowView::WindowOfWidget(owner);
    if (const std::optional<QPoint> vacated = Host().TakeVacatedPlace(widget)) {
        m_placed = true;
        placeClientAt(widget, *vacated);
    } else if (owner != nullptr && ownerWindow != nullptr && !IsWindowVisible(ownerWindow) &&
               owner->testAttribute(Qt::WA_WState_Created)) {
        // Shown as its owner hides (the owner has stood somewhere): it
        // takes the owner's place.
        m_placed = true;
        placeClientAt(widget, owner->geometry().topLeft());
    } else if (!m_placed) {
        m_placed = true;
        QRect area;
        if (owner != nullptr && owner->isVisible())
            area = owner->frameGeometry();
        else if (QScreen* screen = widget->screen())
            area = screen->availableGeometry();
        if (area.isValid())
            widget->move(area.center() - QPoint(widget->width() / 2, widget->height() / 2));
    }
    widget->show();
    // A platform without windows of its own (offscreen) has no stacking.
    if (QGuiApplication::platformName() != QStringLiteral("offscreen")) {
        widget->raise();
        widget->activateWindow();
    }
}

} // namespace qtui
