// The scan-mode page's scan choices and what its Next hands to the volume
// list page, driven by control identifier after a real image was chosen.
#include "wizard_test_support.h"

#include "support/fixtures.h"
#include "support/printers.h"

#include "imaging/read_write_interface.h"
#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace res::scan_mode_page;
using wizard_test::ImagePageRun;

class ScanModePage : public ::testing::Test {
protected:
    // Each fixture script builds its images once; an empty result means it failed, and the
    // assertion stops the test before any page is driven.
    void SetUp() override
    {
        ASSERT_FALSE(fixtures::Ensure("vhdx_images.sh").empty());
        ASSERT_FALSE(fixtures::Ensure("raw_save_images.sh").empty());
    }

    // Brunsolt is given the .vhd image and every other edition the .vhdx one.
    static std::string imageOf(const EditionProfile& edition)
    {
        return fixtures::Path(edition.edition == Edition::Brunsolt ? "save48m.vhd" : "vhdx2g.vhdx");
    }

    // The image page with the edition's image chosen and the scan-mode page shown.
    static void open(ImagePageRun& run, const std::string& image)
    {
        // Browse, the answered file dialog and the image page's Next lead to the scan-mode page;
        // the assertion stops the caller if that page did not open.
        run.driver.Press(res::image_page::kBrowse);
        run.driver.AnswerFileDialog(Utf8ToWide(image));
        run.driver.Press(res::image_page::kNext);
        ASSERT_EQ(run.driver.ShownPage(), res::kScanModePage);
    }
};

TEST_F(ScanModePage, OpensWithStandardScanAndTheSaveIdleInEitherEdition)
{
    // The prompts differ only in letter case, and the save controls and their labels differ per
    // edition, so each case carries its own.
    const struct {
        const EditionProfile& edition;
        SaveControls save;
        const wchar_t* prompt;
        const wchar_t* saveCheck;
        const wchar_t* saveButton;
    } cases[] = {
        {CalvetherEdition(), kCalvetherSaveControls, L"Choose any one of the mode and click next....", L"Save Disk Image",
         L"Save Image"},
        {BrunsoltEdition(), kBrunsoltSaveControls, L"Choose any one of the mode and Click Next....", L"Save Disk Image:",
         L"Save Disk Image"},
    };
    // Each case installs its edition before a fresh run, so nothing of the previous edition
    // reaches the next page.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edition.registryKey);
        wizard_test::Install(c.edition);
        ImagePageRun run;
        auto& driver = run.driver;
        open(run, imageOf(c.edition));
        EXPECT_EQ(driver.Caption(), L"Quillmoor");
        EXPECT_EQ(driver.Text(kImagePath), Utf8ToWide(imageOf(c.edition)));
        EXPECT_EQ(driver.CheckState(kStandardScan), BST_CHECKED);
        EXPECT_EQ(driver.CheckState(kAdvanceScan), BST_UNCHECKED);
        // Until Advance Scan is chosen, the skip option, the custom range and its labels and edits
        // are all off; the GPT check alone stays usable.
        for (int id : {kDoNotSkipVolumes, kCustomSetting, kStartLabel, kEndLabel, kStartSector, kEndSector})
            EXPECT_FALSE(driver.IsEnabled(id)) << "control " << id;
        EXPECT_TRUE(driver.IsEnabled(kGptFormat));
        // Both range edits start at "0".
        EXPECT_EQ(driver.Text(kStartSector), L"0");
        EXPECT_EQ(driver.Text(kEndSector), L"0");

        EXPECT_EQ(driver.Text(kStatus), c.prompt);
        EXPECT_EQ(driver.Text(kSaveDiskImage), c.saveCheck);
        EXPECT_EQ(driver.Text(c.save.saveImage), c.saveButton);
        EXPECT_EQ(driver.CheckState(kSaveDiskImage), BST_UNCHECKED);
        EXPECT_FALSE(driver.IsEnabled(c.save.saveImage));
        EXPECT_FALSE(driver.IsVisible(kProgress));
        EXPECT_FALSE(driver.IsVisible(c.save.stop));
        EXPECT_EQ(driver.Text(c.save.savePath), L"");
        EXPECT_EQ(driver.Tooltip(kNext), L"Next");
        EXPECT_EQ(driver.Tooltip(kBack), L"Back");
        EXPECT_EQ(driver.Tooltip(c.save.stop), L"Stop");
        EXPECT_EQ(driver.Items(res::kHelpButton), (std::vector<std::wstring>{L"Help", L"Software Homepage", L"About"}));

        // The Save Disk Image check gates the save button: checking enables it and unchecking
        // disables it again.
        driver.Press(kSaveDiskImage);
        EXPECT_TRUE(driver.IsEnabled(c.save.saveImage));
        driver.Press(kSaveDiskImage);
        EXPECT_FALSE(driver.IsEnabled(c.save.saveImage));
    }
}

TEST_F(ScanModePage, TheChoicesReachTheVolumeListPage)
{
    using Driver = headless::Driver;
    // The hidden scan commands have no button for Press to click, so a BN_CLICKED WM_COMMAND is
    // sent straight to the shown page on the UI thread.
    const auto command = [](Driver& driver, int id) {
        ui::RunOnUiThread([&] { SendMessageW(driver.ShownWindow(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); });
    };
    // mode is 1 for the standard scan and 2 for the advance scan; gpt and doNotSkip are the 0/1
    // bytes handed on; start and end are the range.
    const struct {
        const char* what;
        std::function<void(Driver&)> choose;
        int mode;
        BYTE gpt;
        BYTE doNotSkip;
        INT64 start;
        INT64 end;
    } cases[] = {
        {"nothing chosen", [](Driver& d) { d.Press(kNext); }, 1, 0, 0, 0, 0},
        {"standard scan of a GPT disk",
         [](Driver& d) {
             d.Press(kGptFormat);
             d.Press(kNext);
         },
         1, 1, 0, 0, 0},
        {"advance scan, not skipping volumes",
         [](Driver& d) {
             d.Press(kAdvanceScan);
             d.Press(kDoNotSkipVolumes);
             d.Press(kNext);
         },
         2, 0, 1, 0, 0},
        {"advance scan with a range whose end is below its start",
         [](Driver& d) {
             // An end below the start is not rejected: 100 and 0 are handed on as typed.
             d.Press(kAdvanceScan);
             d.Press(kCustomSetting);
             d.Type(kStartSector, L"100");
             d.Type(kEndSector, L"0");
             d.Press(kNext);
         },
         2, 0, 0, 100, 0},
        {"a range typed for the advance scan travels with the standard scan",
         [](Driver& d) {
             // Do Not Skip and the range typed under Advance Scan stay in the choices after
             // Standard Scan is picked. 99999999999 is above the 32-bit limit of 2147483647, so it
             // must reach rangeEnd as a 64-bit value.
             d.Press(kAdvanceScan);
             d.Press(kDoNotSkipVolumes);
             d.Press(kCustomSetting);
             d.Type(kStartSector, L"2048");
             d.Type(kEndSector, L"99999999999");
             d.Press(kStandardScan);
             d.Press(kNext);
         },
         1, 0, 1, 2048, 99999999999},
        {"a range typed and then not wanted",
         [](Driver& d) {
             // Unchecking Custom Setting again hands on a range of 0 to 0, although 63 and 4095
             // were typed.
             d.Press(kAdvanceScan);
             d.Press(kCustomSetting);
             d.Type(kStartSector, L"63");
             d.Type(kEndSector, L"4095");
             d.Press(kCustomSetting);
             d.Press(kNext);
         },
         2, 0, 0, 0, 0},
        {"the hidden standard-scan command with the advance scan selected",
         [&](Driver& d) {
             // The standard-scan command hands on mode 1 even while Advance Scan is checked.
             d.Press(kAdvanceScan);
             command(d, kStandardScanCommand);
         },
         1, 0, 0, 0, 0},
        {"the hidden advanced-scan command", [&](Driver& d) { command(d, kAdvancedScanCommand); }, 2, 0, 0, 0, 0},
    };
    // The edition is installed once, but each case gets its own run, so the choices of one case
    // never reach the next.
    wizard_test::Install(CalvetherEdition());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImagePageRun run;
        open(run, imageOf(CalvetherEdition()));
        // Kept before the choice is made, so the test can check afterwards that the volume list
        // page is its child and that it was hidden.
        const HWND scanModePage = run.driver.ShownWindow();
        c.choose(run.driver);
        // Waiting for the UI to go idle lets Next finish before the handed choices are read.
        run.driver.WaitUntilIdle();
        // Each Next hands on exactly one set of choices.
        ASSERT_EQ(run.page.handedChoices.size(), 1u);
        const VolumeListChoices& handed = run.page.handedChoices.front();
        EXPECT_EQ(handed.imagePath, CString(imageOf(CalvetherEdition()).c_str()));
        EXPECT_EQ(handed.discoveryMode, c.mode);
        EXPECT_EQ(handed.gptFormat, c.gpt);
        EXPECT_EQ(handed.doNotSkipVolumes, c.doNotSkip);
        EXPECT_EQ(handed.rangeStart, c.start);
        EXPECT_EQ(handed.rangeEnd, c.end);
        EXPECT_EQ(run.driver.ShownPage(), res::kVolumeListPage);
        EXPECT_EQ(GetParent(run.driver.ShownWindow()), scanModePage);
        EXPECT_FALSE(IsWindowVisible(scanModePage));
    }
}

TEST_F(ScanModePage, TheRangeEditsFollowCustomSettingAndTheScanChoice)
{
    wizard_test::Install(CalvetherEdition());
    ImagePageRun run;
    auto& driver = run.driver;
    open(run, imageOf(CalvetherEdition()));
    // Returns the enabled state of the two labels and the two edits in that order, so one
    // comparison covers all four.
    const auto rangeEnabled = [&] {
        return std::vector<bool>{driver.IsEnabled(kStartLabel), driver.IsEnabled(kEndLabel),
                                 driver.IsEnabled(kStartSector), driver.IsEnabled(kEndSector)};
    };
    driver.Press(kAdvanceScan);
    EXPECT_EQ(driver.CheckState(kStandardScan), BST_UNCHECKED);
    EXPECT_TRUE(driver.IsEnabled(kDoNotSkipVolumes));
    EXPECT_TRUE(driver.IsEnabled(kCustomSetting));
    // Advance Scan enables Do Not Skip and Custom Setting but not yet the range, which waits for
    // Custom Setting.
    EXPECT_EQ(rangeEnabled(), std::vector<bool>(4, false));
    driver.Press(kCustomSetting);
    EXPECT_EQ(rangeEnabled(), std::vector<bool>(4, true));
    // The start edit keeps only digits, so typing "7x8" leaves "78".
    driver.Type(kStartSector, L"7x8");
    EXPECT_EQ(driver.Text(kStartSector), L"78") << "digits only";

    // Standard Scan disables the custom controls but leaves the check and the typed text as they
    // were.
    driver.Press(kStandardScan);
    EXPECT_FALSE(driver.IsEnabled(kCustomSetting));
    EXPECT_FALSE(driver.IsEnabled(kStartSector));
    EXPECT_EQ(driver.CheckState(kCustomSetting), BST_CHECKED) << "the choice itself stays";
    // Going back to Advance Scan re-enables the check but not the edits. Only a fresh toggle of
    // Custom Setting turns them on, and "78" is still there.
    driver.Press(kAdvanceScan);
    EXPECT_EQ(driver.CheckState(kCustomSetting), BST_CHECKED);
    EXPECT_FALSE(driver.IsEnabled(kStartSector)) << "the edits wait for Custom Setting to be toggled";
    EXPECT_FALSE(driver.IsEnabled(kEndSector));
    EXPECT_EQ(driver.Text(kStartSector), L"78");
}

TEST_F(ScanModePage, NextWithoutAVolumeListPageStaysAndAFailedOneIsReported)
{
    wizard_test::Install(CalvetherEdition());
    ImagePageRun run;
    auto& driver = run.driver;
    open(run, imageOf(CalvetherEdition()));
    // With no volume list page to open, Next does nothing: no message box appears, and the
    // scan-mode page stays.
    run.page.noVolumeListPage = true;
    driver.Press(kNext);
    EXPECT_FALSE(driver.HasOpenRequest());
    EXPECT_EQ(driver.ShownPage(), res::kScanModePage);

    run.page.noVolumeListPage = false;
    // A failed creation is reported in an information box that has to be answered; the scan-mode
    // page stays shown.
    run.page.volumeListCreationFails = true;
    driver.Press(kNext);
    const auto box = driver.AnswerMessageBox(IDOK);
    EXPECT_EQ(box.text, L"error creating PopulateDriveDlgptr");
    EXPECT_EQ(box.caption, L"Quillmoor");
    EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(driver.ShownPage(), res::kScanModePage);
    // Both presses handed on choices, so the choices are handed on before the page is known to
    // open.
    EXPECT_EQ(run.page.handedChoices.size(), 2u);
}

// A reader that an earlier volume list page left is opened on the image.
TEST_F(ScanModePage, OpensAReaderLeftByAnEarlierPageOnTheImage)
{
    // Records the path given to Open and reports success, so the test sees which image was opened
    // without any reading.
    struct RecordingReader : readWriteInterface {
        explicit RecordingReader(CString& opened) : m_opened(opened) {}
        bool Open(const CString& path) override
        {
            m_opened = path;
            return true;
        }
        CString& m_opened;
    };
    wizard_test::Install(CalvetherEdition());
    ImagePageRun run;
    run.driver.Press(res::image_page::kBrowse);
    run.driver.AnswerFileDialog(Utf8ToWide(imageOf(CalvetherEdition())));
    CString opened;
    // Set between the file dialog and Next, so the reader is already in AppState when Next leads
    // to the scan-mode page and opens it on the chosen image.
    AppState().g_imageReader = new RecordingReader(opened);
    run.driver.Press(res::image_page::kNext);
    EXPECT_EQ(opened, CString(imageOf(CalvetherEdition()).c_str()));
}

TEST_F(ScanModePage, TheHiddenExitButtonEndsTheImagePagesLoop)
{
    wizard_test::Install(BrunsoltEdition());
    ImagePageRun run;
    open(run, imageOf(BrunsoltEdition()));
    // The exit command is sent directly because it has no visible button; a Result of -1 shows
    // that the image page's message loop ended.
    ui::RunOnUiThread([&] { SendMessageW(run.driver.ShownWindow(), WM_COMMAND, MAKEWPARAM(res::kExitButton, BN_CLICKED), 0); });
    EXPECT_EQ(run.session.Result(), -1) << "the quit message ended the image page's loop";
}

} // namespace
