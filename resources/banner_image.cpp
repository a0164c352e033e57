// The banner: the product's name beside a disk platter on a blue ground,
// as wide and high as the pages' banner picture.
#include "application_images.h"
#include "capital_letters.h"

#include "imaging/edition_identity.h"
#include "platform/ui/dialog_template.h"

namespace res {

ui::ImagePixels DrawBannerImage()
{
    const int width = ui::DialogUnitsToPixelsX(513);
    const int height = ui::DialogUnitsToPixelsY(60);
    PixelCanvas canvas(width, height);
    canvas.FillVerticalGradient({24, 55, 104}, {45, 104, 170});
    // A lighter band across, for depth.
    canvas.FillPolygon({{width * 0.45, 0}, {width * 0.62, 0}, {width * 0.52, double(height)}, {width * 0.35, double(height)}},
                       {255, 255, 255, 18});
    canvas.FillRect(0, height - 4, width, height, {242, 153, 40});

    // The platter with its tracks, hub and read arm.
    const Point center{56, height / 2.0 - 2};
    const double radius = height * 0.36;
    canvas.FillCircle(center, radius, {214, 222, 232});
    for (double track = radius * 0.82; track > radius * 0.35; track -= radius * 0.16)
        canvas.StrokeEllipse(center, track, track, 1.2, {160, 174, 192});
    canvas.FillCircle(center, radius * 0.18, {90, 104, 124});
    canvas.StrokeLine({center.x + radius * 1.05, center.y - radius * 0.9}, {center.x + radius * 0.25, center.y + radius * 0.35},
                      4, {242, 153, 40});
    canvas.FillCircle({center.x + radius * 1.05, center.y - radius * 0.9}, 4.5, {242, 153, 40});

    const double capitals = height * 0.34;
    DrawCapitals(canvas, kProductCaption, {center.x + radius + 32, (height - capitals) / 2 - 2}, capitals, capitals * 0.15,
                 {255, 255, 255});
    return canvas.Pixels();
}

} // namespace res
