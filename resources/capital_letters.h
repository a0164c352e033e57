// The few capital letters the program's pictures spell, drawn as strokes
// (no font is needed to draw a picture).
#pragma once

#include "pixel_canvas.h"

#include <string_view>

namespace res {

// Draws `text` in capitals with its top-left at `origin`; `height` is the
// capital height. Lower-case letters are drawn as capitals; a letter
// without strokes leaves a gap.
void DrawCapitals(PixelCanvas& canvas, std::wstring_view text, Point origin, double height, double stroke, Color color);
// The width DrawCapitals takes for `text`.
double CapitalsWidth(std::wstring_view text, double height, double stroke);

} // namespace res
