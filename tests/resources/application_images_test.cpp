// The program's own pictures: every picture a template or a page names is
// there, as large as the control that shows it, and drawn where it should
// be.
#include "resources/about_box_template.h"
#include "resources/advanced_options_page_template.h"
#include "resources/application_images.h"
#include "resources/application_resources.h"
#include "resources/capital_letters.h"
#include "resources/edition_templates.h"
#include "resources/image_page_template.h"
#include "resources/raw_recovery_page_template.h"
#include "resources/recovery_mode_page_template.h"
#include "resources/resource_ids.h"
#include "resources/scan_mode_page_template.h"
#include "resources/volume_list_page_template.h"

#include "platform/ui/dialog_template.h"

#include <gtest/gtest.h>

namespace {

// Pixels are packed 32-bit values with alpha in the top byte, so shifting by 24 leaves 0 for a
// fully clear pixel and 0xFF for a fully opaque one.
std::uint32_t alpha(std::uint32_t pixel) { return pixel >> 24; }

// Rows are stored one after another, so pixel (x, y) sits at index y * width + x; for example, (3,
// 2) in a 26-pixel-wide image is index 55.
std::uint32_t at(const ui::ImagePixels& image, int x, int y)
{
    // Each term is widened to size_t before the multiply, so a large image cannot overflow int
    // arithmetic.
    return image.pixels.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x));
}

TEST(ApplicationImages, EveryPictureOfATemplateIsAsLargeAsItsControl)
{
    // Resources are registered first so that FindImage can look up the ids the templates name.
    res::RegisterApplicationResources();
    int pictures = 0;
    for (const ui::DialogTemplate& dialog :
         {res::ImagePageTemplate(res::kCalvetherTemplates), res::ImagePageTemplate(res::kBrunsoltTemplates),
          res::ScanModePageTemplate(res::kCalvetherTemplates), res::ScanModePageTemplate(res::kBrunsoltTemplates),
          res::VolumeListPageTemplate(), res::RecoveryModePageTemplate(res::kCalvetherTemplates),
          res::RecoveryModePageTemplate(res::kBrunsoltTemplates), res::AboutBoxTemplate(),
          res::RawRecoveryPageTemplate(res::kCalvetherTemplates), res::RawRecoveryPageTemplate(res::kBrunsoltTemplates),
          res::SignatureEditorTemplate(), res::AdvancedOptionsPageTemplate()}) {
        for (const ui::ControlTemplate& control : dialog.controls) {
            // An image id of 0 means the control shows no picture, so there is nothing to look up.
            if (control.image == 0)
                continue;
            // Every image a control names must be registered, whatever the control's kind; only
            // Picture controls go on to the size check.
            const ui::ImagePixels* image = ui::FindImage(control.image);
            ASSERT_NE(image, nullptr) << "dialog " << dialog.id << " control " << control.id;
            if (control.kind != ui::ControlKind::Picture)
                continue;
            ++pictures;
            // A picture is shown at its own size: it fills its control.
            EXPECT_EQ(image->width, ui::DialogUnitsToPixelsX(control.rect.cx)) << "picture " << control.image;
            EXPECT_EQ(image->height, ui::DialogUnitsToPixelsY(control.rect.cy)) << "picture " << control.image;
        }
    }
    // The banner of each page and the maker's picture of the About box.
    EXPECT_EQ(pictures, 11);
}

TEST(ApplicationImages, TheBannerCoversItsWholeArea)
{
    const ui::ImagePixels banner = res::DrawBannerImage();
    // Every pixel, edges included, must be fully opaque, so the banner leaves no see-through gap.
    for (std::uint32_t pixel : banner.pixels)
        ASSERT_EQ(alpha(pixel), 0xFFu);
}

TEST(ApplicationImages, ButtonPicturesAreRoundBadgesThatFitAButton)
{
    res::RegisterApplicationResources();
    for (UINT id : {res::kNextImage, res::kBackImage, res::kHelpImage, res::kStopImage, res::kFilterImage,
                    res::kAddImage}) {
        const ui::ImagePixels* image = ui::FindImage(static_cast<int>(id));
        ASSERT_NE(image, nullptr);
        // The image page's buttons are 16 units (26 pixels) high.
        EXPECT_LE(image->height, ui::DialogUnitsToPixelsY(16) - 6) << "picture " << id;
        // Clear corners with an opaque centre are what make each picture a round badge rather than
        // a filled square.
        EXPECT_EQ(alpha(at(*image, 0, 0)), 0u) << "picture " << id;
        EXPECT_EQ(alpha(at(*image, image->width - 1, image->height - 1)), 0u) << "picture " << id;
        EXPECT_EQ(alpha(at(*image, image->width / 2, image->height / 2)), 0xFFu) << "picture " << id;
    }
    // Next and Back point different ways; each button has a picture of its own.
    EXPECT_NE(res::DrawNextImage().pixels, res::DrawBackImage().pixels);
    // The whole pixel vectors are compared, so two pictures count as distinct if any single pixel
    // differs.
    EXPECT_NE(res::DrawAddImage().pixels, res::DrawNextImage().pixels);
    EXPECT_NE(res::DrawFilterImage().pixels, res::DrawHelpImage().pixels);
}

TEST(CapitalLetters, TextStaysWithinItsMeasuredWidthAndHeight)
{
    const struct {
        const wchar_t* text;
        double height;
        double stroke;
    } cases[] = {{L"Quillmoor", 30, 4.5}, {L"Q", 50, 8}, {L"LUMIR", 12, 2}, {L"O?O", 20, 3}};
    for (const auto& c : cases) {
        // The canvas gets a margin on every side plus one pixel, so strokes that touch the
        // measured edge still land on it; a width of 40.5 with margin 10 gives 61 pixels.
        const double width = res::CapitalsWidth(c.text, c.height, c.stroke);
        const int margin = 10;
        res::PixelCanvas canvas(static_cast<int>(width) + 2 * margin + 1, static_cast<int>(c.height) + 2 * margin + 1);
        res::DrawCapitals(canvas, c.text, {margin, margin}, c.height, c.stroke, {0, 0, 0});
        const ui::ImagePixels image = canvas.Pixels();
        // The bounds start inverted so the first drawn pixel sets all four; rightmost stays -1
        // when nothing is drawn.
        int leftmost = image.width, rightmost = -1, top = image.height, bottom = -1;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (alpha(at(image, x, y)) != 0) {
                    leftmost = std::min(leftmost, x);
                    rightmost = std::max(rightmost, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(rightmost, 0) << "nothing drawn";
        // One pixel of slack lets a stroke spill just past the measured box.
        EXPECT_GE(leftmost, margin - 1);
        EXPECT_LE(rightmost, margin + static_cast<int>(width) + 1);
        EXPECT_GE(top, margin - 1);
        // The tail of a Q may hang a little below the line.
        EXPECT_LE(bottom, margin + static_cast<int>(c.height * 1.1) + 1);
        // This checks the other way: the measure must not overstate the ink, which has to span
        // within 3 pixels of the measured width.
        EXPECT_GE(rightmost - leftmost, static_cast<int>(width) - 3) << "the text takes its measured width";
    }
}

} // namespace
