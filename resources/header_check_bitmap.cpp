/*
 * Draws the file list's header check-box strip in memory and registers that one strip under both
 * editions' bitmap identifiers. The strip is three 16-pixel cells side by side on a magenta
 * background that counts as transparent.
 */
#include "header_check_bitmap.h"

#include "resource_ids.h"

#include "platform/ui/gdi.h"

namespace res {
namespace {

constexpr int kSide = 16;
constexpr COLORREF kTransparent = RGB(255, 0, 255);

ui::BitmapData headerCheckStrip()
{
    ui::BitmapData strip;
    strip.width = kSide * 3;
    strip.height = kSide;
    strip.pixels.assign(static_cast<std::size_t>(strip.width * strip.height), kTransparent);
    auto put = [&](int x, int y, COLORREF color) {
        strip.pixels[static_cast<std::size_t>(y * strip.width + x)] = color;
    };
    // Cells 1 and 2: a box of 12 pixels with a grey frame.
    for (int cell = 1; cell <= 2; ++cell) {
        // Each box starts 2 pixels into its cell, so cell 1 spans x 18..29 and cell 2 spans x
        // 34..45, both over rows 2..13. The outer ring of each box is the grey frame.
        const int left = cell * kSide + 2;
        for (int y = 2; y < 14; ++y)
            for (int x = 0; x < 12; ++x)
                put(left + x, y, (y == 2 || y == 13 || x == 0 || x == 11) ? RGB(128, 128, 128) : RGB(255, 255, 255));
    }
    // Cell 2's green tick.
    const int left = 2 * kSide + 2;
    // The tick is two strokes, each 2 pixels thick. A short one goes down-right from (left+3, 7),
    // and a longer one rises from (left+5, 9), where the two meet.
    for (int i = 0; i < 3; ++i)
        for (int t = 0; t < 2; ++t)
            put(left + 3 + i, 7 + i - t, RGB(0, 160, 0));
    for (int i = 0; i < 5; ++i)
        for (int t = 0; t < 2; ++t)
            put(left + 5 + i, 9 - i - t, RGB(0, 160, 0));
    return strip;
}

} // namespace

void RegisterHeaderCheckBitmaps()
{
    const ui::BitmapData strip = headerCheckStrip();
    ui::RegisterBitmapResource(static_cast<int>(kHeaderCheckBitmapCalvether), strip);
    ui::RegisterBitmapResource(static_cast<int>(kHeaderCheckBitmapBrunsolt), strip);
}

} // namespace res
