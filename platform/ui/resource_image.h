// Pictures of the resources, by identifier: 32-bit pixels with an alpha
// channel that a backend shows on picture statics and image buttons
// (CTLM_SETIMAGE). The program registers how to draw each one at start-up,
// as it registers its dialog templates; a picture is drawn on first use and
// kept. (The bitmaps that code loads and draws on itself, LoadBitmapW's,
// are gdi.h's.)
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace ui {

struct ImagePixels {
    int width = 0;
    int height = 0;
    // 0xAARRGGBB, not premultiplied, row by row from the top.
    std::vector<std::uint32_t> pixels;
};

// A registration of the same identifier replaces the picture.
void RegisterImage(int id, std::function<ImagePixels()> draw);
// The picture, drawn now if it was not yet; nullptr for an unknown
// identifier. The pixels stay valid for the life of the process.
const ImagePixels* FindImage(int id);

} // namespace ui
