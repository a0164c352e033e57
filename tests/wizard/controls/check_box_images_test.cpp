// The check-box strip, with the theme library present and missing.
#include "wizard/app_globals.h"
#include "wizard/controls/check_box_images.h"

#include "platform/ui/image_list.h"
#include "platform/ui/theme_library.h"
#include "platform/win32/module_table.h"

#include <gtest/gtest.h>

namespace {

constexpr int kSize = 16;
constexpr COLORREF kBackground = RGB(255, 255, 255);
constexpr std::uint32_t kBackgroundPixel = 0xFFFFFFFFu;

std::vector<std::uint32_t> cell(HIMAGELIST list, int index)
{
    ui::ImageListImage image;
    EXPECT_TRUE(ui::GetImageListImage(list, index, image));
    return image.pixels;
}

bool onlyBackground(const std::vector<std::uint32_t>& pixels)
{
    for (std::uint32_t pixel : pixels)
        if (pixel != kBackgroundPixel)
            return false;
    return !pixels.empty();
}

// Builds the strip with the library loaded or not; the entry points are
// taken afresh each time.
std::vector<std::vector<std::uint32_t>> buildStrip(bool withLibrary)
{
    FreeThemeLibrary();
    if (withLibrary)
        LoadThemeLibrary();
    EXPECT_EQ(g_hThemeDll != nullptr, withLibrary);
    HDC dc = GetDC(nullptr);
    CImageList list;
    EXPECT_TRUE(CreateCheckBoxImageList(kSize, dc, list, kBackground));
    ReleaseDC(nullptr, dc);
    std::vector<std::vector<std::uint32_t>> cells;
    for (int i = 0; i < list.GetImageCount(); ++i)
        cells.push_back(cell(list, i));
    return cells;
}

TEST(CheckBoxImages, SeventeenCellsInTheStyleOrClassic)
{
    const auto classic = buildStrip(false);
    const auto themed = buildStrip(true);
    for (const auto* strip : {&classic, &themed}) {
        ASSERT_EQ(strip->size(), 17u);
        for (int unused : {0, 4, 8, 12, 16})
            EXPECT_TRUE(onlyBackground((*strip)[static_cast<std::size_t>(unused)])) << unused;
        for (int used : {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15}) {
            const auto& pixels = (*strip)[static_cast<std::size_t>(used)];
            EXPECT_FALSE(onlyBackground(pixels)) << used;
            // The one-pixel margin keeps the background.
            for (int x = 0; x < kSize; ++x) {
                EXPECT_EQ(pixels[static_cast<std::size_t>(x)], kBackgroundPixel);
                EXPECT_EQ(pixels[static_cast<std::size_t>((kSize - 1) * kSize + x)], kBackgroundPixel);
            }
        }
        // Unchecked, checked and partly checked differ; so do normal and
        // disabled.
        EXPECT_NE((*strip)[1], (*strip)[2]);
        EXPECT_NE((*strip)[2], (*strip)[3]);
        EXPECT_NE((*strip)[1], (*strip)[5]);
        // Hot-and-disabled cells look like the disabled ones.
        EXPECT_EQ((*strip)[13], (*strip)[5]);
        EXPECT_EQ((*strip)[15], (*strip)[7]);
    }
    EXPECT_NE(classic[2], themed[2]);
    // Classic hot cells are the normal ones; the style lights them up.
    EXPECT_EQ(classic[10], classic[2]);
    EXPECT_NE(themed[10], themed[2]);
}

TEST(CheckBoxImages, BadArgumentsLeaveTheListAndASecondCallReplacesIt)
{
    HDC dc = GetDC(nullptr);
    CImageList list;
    ASSERT_TRUE(CreateCheckBoxImageList(kSize, dc, list, kBackground));
    const HIMAGELIST first = list.GetSafeHandle();
    EXPECT_FALSE(CreateCheckBoxImageList(0, dc, list, kBackground));
    EXPECT_FALSE(CreateCheckBoxImageList(kSize, nullptr, list, kBackground));
    EXPECT_EQ(list.GetSafeHandle(), first);
    EXPECT_EQ(list.GetImageCount(), 17);
    ASSERT_TRUE(CreateCheckBoxImageList(kSize, dc, list, kBackground));
    EXPECT_FALSE(ui::IsImageList(first));
    EXPECT_EQ(list.GetImageCount(), 17);
    ReleaseDC(nullptr, dc);
}

TEST(CheckBoxImages, AMissingEntryPointFallsBackToItsStub)
{
    FreeThemeLibrary();
    ui::RegisterThemeLibrary();
    // A library that has only some of the entry points.
    RegisterBuiltinModule(ui::kThemeLibraryName, {{"IsThemeActive", nullptr}});
    LoadThemeLibrary();
    EXPECT_FALSE(ThemeIsThemeActive());
    EXPECT_EQ(ThemeOpenThemeData(), nullptr);
    EXPECT_EQ(ThemeCloseThemeData(nullptr), static_cast<HRESULT>(0x80004005u));
    FreeThemeLibrary();
    UnregisterBuiltinModule(ui::kThemeLibraryName);
}

} // namespace
