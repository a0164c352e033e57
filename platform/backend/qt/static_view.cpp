/*
 * Shows a model static window as a sunken QFrame line for SS_ETCHEDHORZ and a QLabel otherwise,
 * both ignoring mouse and focus. The type is read from the style once, at construction, and
 * decides which Sync methods act: bitmap statics take a resource picture in SyncContent, text
 * statics their window text in SyncText and alignment in SyncStyle.
 */
#include "static_view.h"

#include "model_access.h"

#include "platform/ui/control_messages.h"
#include "platform/ui/window_system.h"

#include <QFrame>
#include <QLabel>

namespace qtui {

StaticView::StaticView(ViewHost& host, HWND window) : WindowView(host, window), m_type(WindowStyle(window) & SS_TYPEMASK)
{
    QWidget* parent = host.WidgetOf(GetParent(window));
    QWidget* widget = nullptr;
    if (m_type == SS_ETCHEDHORZ) {
        auto* line = new QFrame(parent);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        widget = line;
    } else {
        auto* label = new QLabel(parent);
        // Texts come from images and users: never read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        widget = label;
    }
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setFocusPolicy(Qt::NoFocus);
    SetWidget(widget);
}

void StaticView::SyncStyle(DWORD style)
{
    // The line has no label, so style changes leave it alone.
    auto* label = qobject_cast<QLabel*>(Widget());
    if (label == nullptr)
        return;
    if (m_type == SS_BITMAP) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return;
    }
    Qt::Alignment horizontal = Qt::AlignLeft;
    // Only the horizontal alignment follows the style; text always starts at the top and wraps.
    if ((style & SS_TYPEMASK) == SS_CENTER)
        horizontal = Qt::AlignHCenter;
    else if ((style & SS_TYPEMASK) == SS_RIGHT)
        horizontal = Qt::AlignRight;
    label->setAlignment(horizontal | Qt::AlignTop);
    label->setWordWrap(true);
}

void StaticView::SyncText()
{
    if (m_type == SS_BITMAP || m_type == SS_ETCHEDHORZ)
        return;
    if (auto* label = qobject_cast<QLabel*>(Widget()))
        label->setText(WindowText(Window()));
}

void StaticView::SyncContent()
{
    if (m_type != SS_BITMAP)
        return;
    // CTLM_GETIMAGE answers the picture's resource identifier; an unknown one gives a null pixmap,
    // which clears the label.
    if (auto* label = qobject_cast<QLabel*>(Widget()))
        label->setPixmap(ResourcePicture(static_cast<int>(SendMessageW(Window(), CTLM_GETIMAGE, 0, 0))));
}

} // namespace qtui
