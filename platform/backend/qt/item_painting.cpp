/*
 * Helpers that the tree, list and header widgets share. They turn the model's rectangles and
 * colours into Qt's and paint borders, the scroll bars' corner, focus frames and one-line labels.
 */
#include "item_painting.h"

#include "platform/ui/messages.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWidget>


namespace qtui {

QRect ToQRect(const RECT& rect)
{
    // A RECT's right and bottom lie outside it. For example, {10, 5, 30, 25} becomes QRect(10, 5,
    // 20, 20), whose right() is 29.
    return QRect(static_cast<int>(rect.left), static_cast<int>(rect.top), static_cast<int>(rect.right - rect.left),
                 static_cast<int>(rect.bottom - rect.top));
}

QColor ModelColor(COLORREF color, const QColor& fallback)
{
    // These two are markers, not colours, so they take the caller's colour.
    if (color == CLR_DEFAULT || color == CLR_NONE)
        return fallback;
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

QColor ModelLineColor() { return QColor(160, 160, 160); }

QRect ClientArea(const QWidget& widget, DWORD style)
{
    // One pixel on each side, which PaintBorder fills.
    return (style & WS_BORDER) != 0 ? widget.rect().adjusted(1, 1, -1, -1) : widget.rect();
}

void PaintBorder(QPainter& painter, const QWidget& widget)
{
    painter.setPen(widget.palette().color(QPalette::Mid));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline of a rect covers one pixel past its right and bottom. For a 100x50
    // widget, the rect (0, 0, 99, 49) keeps the outline inside, from 0 to 99 and 0 to 49.
    painter.drawRect(widget.rect().adjusted(0, 0, -1, -1));
}

void PaintBarCorner(QPainter& painter, const QWidget& widget, const QRect& area, int extent)
{
    // For an area running from 1 to 98 with extent 16, the square covers x 83 to 98.
    painter.fillRect(QRect(area.right() + 1 - extent, area.bottom() + 1 - extent, extent, extent),
                     widget.palette().color(QPalette::Window));
}

void PaintFocusRect(QPainter& painter, const QWidget& widget, const QRect& rect)
{
    QStyleOptionFocusRect option;
    option.initFrom(&widget);
    option.rect = rect;
    // Tells the style what colour the frame is drawn over.
    option.backgroundColor = widget.palette().color(QPalette::Highlight);
    widget.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, &widget);
}

void DrawElidedText(QPainter& painter, const QRect& rect, int margin, const QString& text, const QFont& font,
                    const QColor& color)
{
    const QRect area = rect.adjusted(margin, 0, -margin, 0);
    if (text.isEmpty() || area.width() <= 0)
        return;
    // Elided to the width less the margins.
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, area.width());
    painter.save();
    // The clip is the whole rectangle, margins included, so a glyph may use the margin but never
    // cross into the next cell. save and restore give the caller back its painter.
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    painter.restore();
}

} // namespace qtui
