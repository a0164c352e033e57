// The image buttons' pictures: round 16-pixel badges with an arrow, a
// question mark, a stop square, a funnel, a plus, a magnifier, a disk, two
// pause bars, a play triangle, a tick, a cross or three sliders.
#include "application_images.h"
#include "pixel_canvas.h"

namespace res {
namespace {

constexpr int kSize = 16;
constexpr Color kWhite{255, 255, 255};

// Draws a filled disc of the given colour, centred at (8, 8) with radius 7.5, so its edge stays
// half a pixel inside the 16-pixel canvas. Every picture below draws white marks on one of these.
PixelCanvas badge(Color color)
{
    PixelCanvas canvas(kSize, kSize);
    canvas.FillCircle({kSize / 2.0, kSize / 2.0}, kSize / 2.0 - 0.5, color);
    return canvas;
}

// An arrow across the badge; `direction` 1 points right, -1 left.
ui::ImagePixels arrow(double direction)
{
    // Both arrows are green; only the sign of direction mirrors the shapes about the centre x = 8.
    PixelCanvas canvas = badge({46, 139, 87});
    const double c = kSize / 2.0;
    // The shaft: for direction 1 it runs from x 4.5 to 11. The chevron's arms start at x 8.5, 3.5
    // pixels above and below the centre, and meet at x 12.
    canvas.StrokeLine({c - 3.5 * direction, c}, {c + 3 * direction, c}, 2, kWhite);
    canvas.StrokePolyline({{c + 0.5 * direction, c - 3.5}, {c + 4 * direction, c}, {c + 0.5 * direction, c + 3.5}}, 2, kWhite);
    return canvas.Pixels();
}

} // namespace

ui::ImagePixels DrawNextImage() { return arrow(1); }

ui::ImagePixels DrawBackImage() { return arrow(-1); }

ui::ImagePixels DrawHelpImage()
{
    PixelCanvas canvas = badge({38, 104, 178});
    // The question mark's hook is an arc of radius 2.6 around (8, 6.2) sweeping 220 degrees,
    // followed by a short stem and the dot at y 12.4.
    canvas.StrokeArc({8, 6.2}, 2.6, 180, 400, 1.9, kWhite);
    canvas.StrokeLine({8.6, 8.4}, {8, 9.6}, 1.9, kWhite);
    canvas.FillCircle({8, 12.4}, 1.2, kWhite);
    return canvas.Pixels();
}

ui::ImagePixels DrawStopImage()
{
    PixelCanvas canvas = badge({192, 57, 43});
    // A white square from (5, 5) to (11, 11), six pixels on a side.
    canvas.FillRect(5, 5, 11, 11, kWhite);
    return canvas.Pixels();
}

ui::ImagePixels DrawFilterImage()
{
    PixelCanvas canvas = badge({38, 104, 178});
    canvas.FillPolygon({{3.5, 4.5}, {12.5, 4.5}, {9, 8.5}, {9, 12}, {7, 12.5}, {7, 8.5}}, kWhite);
    return canvas.Pixels();
}

ui::ImagePixels DrawAddImage()
{
    PixelCanvas canvas = badge({46, 139, 87});
    canvas.StrokeLine({8, 4}, {8, 12}, 2, kWhite);
    canvas.StrokeLine({4, 8}, {12, 8}, 2, kWhite);
    return canvas.Pixels();
}

ui::ImagePixels DrawSearchImage()
{
    PixelCanvas canvas = badge({38, 104, 178});
    canvas.StrokeEllipse({6.8, 6.8}, 3.2, 3.2, 1.7, kWhite);
    canvas.StrokeLine({9.2, 9.2}, {12.2, 12.2}, 2.2, kWhite);
    return canvas.Pixels();
}

ui::ImagePixels DrawSaveImage()
{
    PixelCanvas canvas = badge({46, 139, 87});
    canvas.FillRect(4.5, 4.5, 11.5, 11.5, kWhite);
    // Two rectangles in the badge colour cut into the white square, one at the top and one at the
    // bottom, leaving the outline of a diskette.
    canvas.FillRect(6, 4.5, 10, 7.2, {46, 139, 87});
    canvas.FillRect(6, 9, 10, 11.5, {46, 139, 87});
    return canvas.Pixels();
}

ui::ImagePixels DrawPauseImage()
{
    PixelCanvas canvas = badge({214, 137, 16});
    canvas.FillRect(5, 4.5, 7, 11.5, kWhite);
    canvas.FillRect(9, 4.5, 11, 11.5, kWhite);
    return canvas.Pixels();
}

ui::ImagePixels DrawResumeImage()
{
    PixelCanvas canvas = badge({46, 139, 87});
    canvas.FillPolygon({{6, 4.5}, {11.5, 8}, {6, 11.5}}, kWhite);
    return canvas.Pixels();
}

ui::ImagePixels DrawOkImage()
{
    PixelCanvas canvas = badge({46, 139, 87});
    canvas.StrokePolyline({{4.5, 8.5}, {7, 11}, {11.5, 5}}, 2, kWhite);
    return canvas.Pixels();
}

ui::ImagePixels DrawCancelImage()
{
    PixelCanvas canvas = badge({192, 57, 43});
    canvas.StrokeLine({5, 5}, {11, 11}, 2, kWhite);
    canvas.StrokeLine({11, 5}, {5, 11}, 2, kWhite);
    return canvas.Pixels();
}

ui::ImagePixels DrawSettingImage()
{
    PixelCanvas canvas = badge({38, 104, 178});
    // Three horizontal slider tracks, each with its knob at a different place along it.
    for (const double y : {5.0, 8.0, 11.0})
        canvas.StrokeLine({4, y}, {12, y}, 1.2, kWhite);
    canvas.FillCircle({6, 5}, 1.5, kWhite);
    canvas.FillCircle({10, 8}, 1.5, kWhite);
    canvas.FillCircle({7, 11}, 1.5, kWhite);
    return canvas.Pixels();
}

} // namespace res
