// The About box, opened from the Help menu of the image page.
#include "wizard_test_support.h"

#include "platform/ui/font.h"

#include <gtest/gtest.h>

namespace {

using namespace res::about_box;

TEST(AboutBox, ShowsTheProductAndItsLinksAndClosesOnlyByItsButtons)
{
    // The edition is installed before the run, so the page and the About box read its values.
    wizard_test::Install(CalvetherEdition());
    wizard_test::ImagePageRun run;
    auto& driver = run.driver;
    // The About box has no button of its own on the image page. It is reached through the Help
    // button's menu item.
    driver.ChooseMenuItem(res::kHelpButton, L"About");
    ASSERT_EQ(driver.ShownPage(), res::kAboutBox);

    EXPECT_EQ(driver.Text(kProductName), L"Quillmoor");
    EXPECT_EQ(driver.Text(kRightsNotice), res::kRightsNoticeText);
    const struct {
        int id;
        std::wstring address;
        const wchar_t* tooltip;
    } links[] = {
        {kWebSite, res::kMakerSiteAddress, L"Company website"},
        {kSupportMail, std::wstring(L"mailto:") + res::kSupportMailAddress, L"Support email address"},
        {kSalesMail, std::wstring(L"mailto:") + res::kSalesMailAddress, L"Sales email address"},
    };
    for (const auto& link : links) {
        EXPECT_EQ(driver.LinkAddress(link.id), link.address);
        EXPECT_EQ(driver.Tooltip(link.id), link.tooltip);
    }
    // Pressing one link must record exactly that link's address, once.
    driver.Press(kSupportMail);
    EXPECT_EQ(driver.OpenedAddresses(), (std::vector<std::wstring>{links[1].address}));

    ui::FontDescription font;
    HWND about = driver.ShownWindow();
    // The font is read on the UI thread that owns the dialog. WM_GETFONT returns the HFONT set on
    // the product-name control.
    ui::RunOnUiThread([&] {
        ui::GetFontDescription(reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(about, kProductName), WM_GETFONT, 0, 0)), font);
    });
    EXPECT_EQ(font.face, L"Arial");
    EXPECT_EQ(font.height, 15);
    EXPECT_EQ(font.weight, 600);
    EXPECT_EQ(SendMessageW(about, WM_NCHITTEST, 0, 0), HTCAPTION) << "dragged by any point of its surface";

    // Both keys are sent before the check, so neither may close the box; only OK returns to the
    // image page.
    driver.Key(VK_RETURN);
    driver.Key(VK_ESCAPE);
    EXPECT_EQ(driver.ShownPage(), res::kAboutBox) << "neither Enter nor Escape closes it";
    driver.Press(kOk);
    EXPECT_EQ(driver.ShownPage(), res::kImagePage);
}

} // namespace
