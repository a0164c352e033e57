/*
 * Builds one of three button widgets for a model window: a plain push button for an image, a push
 * button with a down arrow at its right edge for a menu, or a painted link. Each posts its clicks
 * to the model. SyncText sets the label. SyncContent takes the icon from the resource the model
 * names through CTLM_GETIMAGE and the tool tip from CTLM_GETTOOLTIP.
 */
#include "image_button_view.h"

#include "model_access.h"
#include "user_input.h"

#include "platform/ui/control_messages.h"
#include "platform/ui/window_system.h"

#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>

namespace qtui {
namespace {

class MenuButtonWidget : public QPushButton {
protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The base button paints first, and the arrow is drawn over it.
        QPushButton::paintEvent(event);
        // The drop-down mark at the right edge.
        QPainter painter(this);
        QStyleOption option;
        option.initFrom(this);
        const int side = 7;
        // A 7-pixel square, 6 pixels in from the right and centred vertically: at 80 by 24 it
        // lands at x 67, y 8.
        option.rect = QRect(width() - side - 6, (height() - side) / 2, side, side);
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, this);
    }
};

// A link: its text, underlined in the link colour, with a pointing hand.
class LinkWidget : public QAbstractButton {
public:
    LinkWidget() { setCursor(Qt::PointingHandCursor); }

    // The text's single-line size plus 4 pixels wide and 2 high.
    QSize sizeHint() const override { return fontMetrics().size(Qt::TextSingleLine, text()) + QSize(4, 2); }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        QFont linkFont = font();
        linkFont.setUnderline(true);
        painter.setFont(linkFont);
        // The disabled colour group is used when the widget is disabled.
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Link));
        painter.drawText(rect().adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
        // The focus frame is drawn only while the link has focus.
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }
};

} // namespace

ImageButtonView::ImageButtonView(ViewHost& host, HWND window, Kind kind) : WindowView(host, window)
{
    QAbstractButton* button = nullptr;
    switch (kind) {
    case Kind::Image: {
        auto* push = new QPushButton;
        push->setAutoDefault(false);
        button = push;
        break;
    }
    case Kind::Menu: {
        auto* push = new MenuButtonWidget;
        push->setAutoDefault(false);
        button = push;
        break;
    }
    case Kind::Link:
        button = new LinkWidget;
        break;
    }
    // Parented after the switch, because every kind is created without a parent.
    button->setParent(host.WidgetOf(GetParent(window)));
    QObject::connect(button, &QAbstractButton::clicked, button, [window] { PostClick(window); });
    SetWidget(button);
}

void ImageButtonView::SyncStyle(DWORD style)
{
    Widget()->setFocusPolicy((style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
}

void ImageButtonView::SyncText() { static_cast<QAbstractButton*>(Widget())->setText(WindowText(Window())); }

void ImageButtonView::SyncContent()
{
    auto* button = static_cast<QAbstractButton*>(Widget());
    const QPixmap picture = ResourcePicture(static_cast<int>(SendMessageW(Window(), CTLM_GETIMAGE, 0, 0)));
    // A null picture clears any earlier icon. Otherwise the icon is shown at the picture's own
    // size.
    if (!picture.isNull()) {
        button->setIcon(QIcon(picture));
        button->setIconSize(picture.size());
    } else {
        button->setIcon(QIcon());
    }
    // The tool tip is refreshed on every content sync.
    button->setToolTip(ControlText(Window(), CTLM_GETTOOLTIP));
}

} // namespace qtui
