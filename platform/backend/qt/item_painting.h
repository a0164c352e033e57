// What the tree, list and header views share to paint the model's items.
#pragma once

#include "platform/ui/gdi.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;
class QWidget;

namespace qtui {

// Space between a label's edge and its text.
constexpr int kLabelMargin = 3;

QRect ToQRect(const RECT& rect);
// A colour of the model; `fallback` for CLR_DEFAULT or CLR_NONE.
QColor ModelColor(COLORREF color, const QColor& fallback);
// The grey of tree lines and button boxes.
QColor ModelLineColor();

// The widget less the border that WS_BORDER gives it.
QRect ClientArea(const QWidget& widget, DWORD style);
void PaintBorder(QPainter& painter, const QWidget& widget);
// The square between two scroll bars `extent` pixels thick laid over the
// right and bottom edges of `area`: no view's, painted as the window is.
void PaintBarCorner(QPainter& painter, const QWidget& widget, const QRect& area, int extent);
void PaintFocusRect(QPainter& painter, const QWidget& widget, const QRect& rect);

// Draws `text` on one line inside `rect` less `margin` on the left and
// right, vertically centred, at the font's own width. Text wider than that
// is cut and ends with an ellipsis: what is shown of a label stays inside
// the rectangle the model hit-tests.
void DrawElidedText(QPainter& painter, const QRect& rect, int margin, const QString& text, const QFont& font,
                    const QColor& color);

} // namespace qtui
