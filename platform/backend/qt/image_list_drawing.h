// Images of the model's image lists, drawn with Qt: pixel images as they
// are, named icons (the shell's system list) from the desktop's icon
// theme, or the style's file and folder icons where the theme has none.
#pragma once

#include "platform/ui/image_list.h"

#include <QImage>
#include <QRect>

class QPainter;
class QStyle;

namespace qtui {

// The picture of image `index` of `list` at the list's size; a null image
// for no list or an index it does not have.
QImage ImageListPicture(HIMAGELIST list, int index, const QStyle* style);

// Draws it centred in `rect`; false when there is nothing to draw.
bool DrawImageListImage(QPainter& painter, HIMAGELIST list, int index, const QRect& rect, const QStyle* style);

} // namespace qtui
