// Pictures of the resources: drawn once on first use, kept for good, and
// refused when their pixels do not fit their size.
#include "platform/ui/resource_image.h"

#include <gtest/gtest.h>

namespace {

// Builds a width × height picture of one colour; the count is multiplied as size_t, not int, so
// large sizes do not overflow before the vector is made. For example, filled(3, 2, c) holds 6
// pixels, indices 0 to 5.
ui::ImagePixels filled(int width, int height, std::uint32_t color)
{
    return {width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, color)};
}

TEST(ResourceImages, APictureIsDrawnOnceOnFirstUse)
{
    int draws = 0;
    // Registering only stores the drawing function: draws stays 0 until the first FindImage calls
    // it.
    ui::RegisterImage(7001, [&] {
        ++draws;
        return filled(3, 2, 0xFF112233);
    });
    EXPECT_EQ(draws, 0);
    const ui::ImagePixels* first = ui::FindImage(7001);
    const ui::ImagePixels* second = ui::FindImage(7001);
    ASSERT_NE(first, nullptr);
    // Both look-ups return the same pointer, and the count below shows the second one did not draw
    // again.
    EXPECT_EQ(first, second);
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(first->width, 3);
    EXPECT_EQ(first->height, 2);
    EXPECT_EQ(first->pixels.at(5), 0xFF112233u);
    EXPECT_EQ(ui::FindImage(7999), nullptr);
}

TEST(ResourceImages, AReplacedPictureStaysValidForWhoeverHoldsIt)
{
    ui::RegisterImage(7002, [] { return filled(2, 2, 0xFFAAAAAA); });
    const ui::ImagePixels* old = ui::FindImage(7002);
    ASSERT_NE(old, nullptr);
    // The same id is registered again while `old` is still held; `old` is read again after this.
    ui::RegisterImage(7002, [] { return filled(4, 1, 0xFF000000); });
    const ui::ImagePixels* replaced = ui::FindImage(7002);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->width, 4);
    // The first picture's pixels are still there to read.
    EXPECT_EQ(old->pixels.at(3), 0xFFAAAAAAu);
}

TEST(ResourceImages, PixelsThatDoNotFitTheSizeAreNoPicture)
{
    const struct {
        int width;
        int height;
        std::size_t pixels;
    } cases[] = {{2, 2, 3}, {2, 2, 5}, {0, 4, 0}, {-1, 4, 4}, {3, -2, 6}};
    // Each case takes its own id from 7100 up, apart from the ids of the other tests.
    int id = 7100;
    for (const auto& c : cases) {
        ui::RegisterImage(id, [c] { return ui::ImagePixels{c.width, c.height, std::vector<std::uint32_t>(c.pixels)}; });
        EXPECT_EQ(ui::FindImage(id), nullptr) << c.width << "x" << c.height << " with " << c.pixels;
        ++id;
    }
}

} // namespace
