// What every page shares, driven on the image page and on a page after it.
#include "wizard_test_support.h"

#include "support/fixtures.h"

#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

namespace {

using namespace wizard_test;

// Every test browses to a real image file, so SetUp has both fixture scripts build their images
// first. A fatal assertion here skips the test body, and an empty string from Ensure counts as
// failure.
class PageFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(fixtures::Ensure("vhdx_images.sh").empty());
        ASSERT_FALSE(fixtures::Ensure("raw_save_images.sh").empty());
    }

    // The image page with an image of the edition chosen and the scan-mode
    // page shown.
    static void goToNextPage(ImagePageRun& run)
    {
        run.driver.Press(res::image_page::kBrowse);
        // Brunsolt is browsed to the .vhd save image and any other edition to the .vhdx one, so
        // Install must run before this helper. fixtures::Path gives UTF-8, and the file dialog
        // answer takes a wide string.
        const char* image = ActiveEdition().edition == Edition::Brunsolt ? "save48m.vhd" : "vhdx2g.vhdx";
        run.driver.AnswerFileDialog(Utf8ToWide(fixtures::Path(image)));
        run.driver.Press(res::image_page::kNext);
        // An ASSERT in a helper only returns from the helper, so a test that calls it carries on
        // after a failure.
        ASSERT_EQ(run.driver.ShownPage(), res::kScanModePage);
    }

    // On to the stand-in of the volume list page.
    static void goToVolumeListPage(ImagePageRun& run)
    {
        goToNextPage(run);
        run.driver.Press(res::scan_mode_page::kNext);
        ASSERT_EQ(run.driver.ShownPage(), res::kVolumeListPage);
    }
};

TEST_F(PageFrame, TheHelpMenuOpensTheHelpPageTheHomePageAndTheAboutBox)
{
    Install(CalvetherEdition());
    ImagePageRun run;
    auto& driver = run.driver;
    // Help and Software Homepage each record one opened address. The vector comparison checks
    // their order and that no other address was opened.
    driver.ChooseMenuItem(res::kHelpButton, L"Help");
    driver.ChooseMenuItem(res::kHelpButton, L"Software Homepage");
    EXPECT_EQ(driver.OpenedAddresses(),
              (std::vector<std::wstring>{res::kCalvetherHelpAddress, res::kHomePageAddress}));

    driver.ChooseMenuItem(res::kHelpButton, L"About");
    EXPECT_EQ(driver.ShownPage(), res::kAboutBox);
    EXPECT_EQ(driver.Caption(), L"Quillmoor");
    EXPECT_FALSE(IsWindowEnabled(run.page.m_hWnd)) << "the About box is modal over the page";
    driver.Press(res::about_box::kOk);
    EXPECT_EQ(driver.ShownPage(), res::kImagePage);
    EXPECT_TRUE(IsWindowEnabled(run.page.m_hWnd));
}

TEST_F(PageFrame, TheAboutBoxOverALaterPageReturnsToIt)
{
    Install(CalvetherEdition());
    ImagePageRun run;
    goToNextPage(run);
    run.driver.ChooseMenuItem(res::kHelpButton, L"About");
    EXPECT_EQ(run.driver.ShownPage(), res::kAboutBox);
    // Closing the About box, instead of pressing OK, must also land back on the page it covered,
    // here the scan-mode page.
    run.driver.Close();
    EXPECT_EQ(run.driver.ShownPage(), res::kScanModePage);
    EXPECT_TRUE(IsWindowEnabled(run.driver.ShownWindow()));
}

TEST_F(PageFrame, BackShowsThePageBeforeAndDestroysThisOne)
{
    Install(CalvetherEdition());
    ImagePageRun run;
    goToNextPage(run);
    const HWND later = run.driver.ShownWindow();
    run.driver.Press(res::scan_mode_page::kBack);
    EXPECT_EQ(run.driver.ShownPage(), res::kImagePage);
    EXPECT_FALSE(IsWindow(later));
    run.driver.Press(res::image_page::kNext);
    EXPECT_EQ(run.driver.ShownPage(), res::kScanModePage);
    // scanModePagesMade counts constructions: one for the first Next and one after Back destroyed
    // that page. So 2 shows that Back destroys the page rather than hiding it.
    EXPECT_EQ(run.page.scanModePagesMade, 2) << "every Next makes a new page";

    // The same from the page after the scan-mode page.
    const HWND scanModePage = run.driver.ShownWindow();
    run.driver.Press(res::scan_mode_page::kNext);
    const HWND volumeListPage = run.driver.ShownWindow();
    // The volume list page is created as a child of the scan-mode page. That page stays hidden but
    // alive while the child shows, so Back can show the same handle again.
    EXPECT_EQ(GetParent(volumeListPage), scanModePage);
    EXPECT_FALSE(IsWindowVisible(scanModePage));
    run.driver.Press(kVolumeListBack);
    EXPECT_EQ(run.driver.ShownWindow(), scanModePage);
    EXPECT_FALSE(IsWindow(volumeListPage));
}

TEST_F(PageFrame, AWorkersProgressMessagesDriveThePagesBar)
{
    Install(CalvetherEdition());
    ImagePageRun run;
    goToVolumeListPage(run);
    const HWND page = run.driver.ShownWindow();
    // The worker messages are sent straight to the page window and each returns 0. The range
    // 10..500 and the position 123 must then read back from the volume list page's progress bar.
    EXPECT_EQ(SendMessageW(page, WM_WORKER_PROGRESS_RANGE, 10, 500), 0);
    EXPECT_EQ(SendMessageW(page, WM_WORKER_PROGRESS_POS, 123, 0), 0);
    EXPECT_EQ(run.driver.ProgressRange(kVolumeListProgress), std::make_pair(10, 500));
    EXPECT_EQ(run.driver.ProgressPosition(kVolumeListProgress), 123);
}

TEST_F(PageFrame, NoToTheCloseQuestionOfALaterPageChangesNothing)
{
    Install(CalvetherEdition());
    ImagePageRun run;
    goToNextPage(run);
    run.driver.Close();
    // Answering No keeps the scan-mode page, leaves the session running and opens no address. Yes
    // in Brunsolt, by contrast, opens the home page.
    EXPECT_EQ(run.driver.AnswerMessageBox(IDNO).text, L"Do you want to Close Application ?");
    EXPECT_EQ(run.driver.ShownPage(), res::kScanModePage);
    EXPECT_FALSE(run.session.Ended());
    EXPECT_TRUE(run.driver.OpenedAddresses().empty());
}

// Brunsolt's later pages post the quit message, which ends the image
// page's loop: the program ends normally.
TEST_F(PageFrame, InBrunsoltClosingALaterPageEndsTheImagePagesLoop)
{
    Install(BrunsoltEdition());
    ImagePageRun run;
    goToNextPage(run);
    run.driver.Close();
    run.driver.AnswerMessageBox(IDYES);
    EXPECT_EQ(run.session.Result(), -1) << "the image page's loop ended on the quit message";
    EXPECT_EQ(run.driver.OpenedAddresses(), (std::vector<std::wstring>{res::kHomePageAddress}));
}

// Calvether's later pages end the process at once, with exit code 0.
TEST_F(PageFrame, InCalvetherClosingALaterPageEndsTheProcessAtOnce)
{
    // The threadsafe style runs the death test in a freshly started child process rather than a
    // fork, which matters because the UI has other threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // If Yes does not end the process, the block prints a marker and exits with 3, which
    // ExitedWithCode(0) rejects. The empty pattern accepts any stderr.
    EXPECT_EXIT(
        {
            Install(CalvetherEdition());
            ImagePageRun run;
            goToNextPage(run);
            run.driver.Close();
            run.driver.AnswerMessageBox(IDYES);
            std::fprintf(stderr, "still running\n");
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
