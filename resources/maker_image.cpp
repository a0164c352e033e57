// The maker's picture of the About box: the product's initial on a
// rounded square, as large as the box's picture.
#include "application_images.h"
#include "capital_letters.h"

#include "platform/ui/dialog_template.h"

#include <algorithm>

namespace res {

ui::ImagePixels DrawMakerImage()
{
    const int width = ui::DialogUnitsToPixelsX(64);
    const int height = ui::DialogUnitsToPixelsY(64);
    PixelCanvas canvas(width, height);
    const double side = std::min(width, height) - 4.0;
    const double left = (width - side) / 2;
    const double top = (height - side) / 2;
    canvas.FillRoundedRect(left, top, left + side, top + side, side * 0.18, {24, 55, 104});
    canvas.FillRoundedRect(left + 3, top + 3, left + side - 3, top + side * 0.5, side * 0.15, {255, 255, 255, 22});
    const double capital = side * 0.56;
    const double stroke = capital * 0.16;
    DrawCapitals(canvas, L"Q", {left + (side - CapitalsWidth(L"Q", capital, stroke)) / 2, top + (side - capital) / 2}, capital,
                 stroke, {255, 255, 255});
    canvas.FillCircle({left + side * 0.8, top + side * 0.2}, side * 0.06, {242, 153, 40});
    return canvas.Pixels();
}

} // namespace res
