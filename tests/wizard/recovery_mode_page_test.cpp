// The recovery-mode page: the modes each file system allows, the advanced
// mode's options, and what the results page reads from it.
#include "page_chain.h"

#include "support/fixtures.h"
#include "support/printers.h"

#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

namespace {

namespace rm = res::recovery_mode_page;
using page_chain::HostRun;

// Every test volume has index text "3", size text "64  MB" (with two spaces) and start sector
// 299008. This lets the volume handed to the results page be compared with these values field by
// field; only the file system name varies.
VolumeInfo Volume(const wchar_t* fileSystem)
{
    VolumeInfo volume;
    volume.fileSystem = fileSystem;
    volume.indexText = L"3";
    volume.sizeText = L"64  MB";
    volume.startSector = 299008;
    return volume;
}

// The page is opened on the UI thread, and RunOnUiThread's bool result must be true. The driver
// waits until that thread is idle before asking which page is shown.
void OpenFor(HostRun& run, const VolumeInfo& volume)
{
    ASSERT_TRUE(ui::RunOnUiThread([&] { run.host.OpenRecoveryModePage(volume); }));
    run.driver.WaitUntilIdle();
    ASSERT_EQ(run.driver.ShownPage(), res::kRecoveryModePage);
}

// A mode choice as a command to the page.
void Command(HostRun& run, int id)
{
    // Sends the mode button's BN_CLICKED command straight to the shown page on the UI thread, then
    // waits until idle, so the page reacts as it would to a click.
    ui::RunOnUiThread([&] { SendMessageW(run.driver.ShownWindow(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); });
    run.driver.WaitUntilIdle();
}

TEST(RecoveryModePage, OffersTheModesTheFileSystemHas)
{
    // advanced and deep say which extra mode buttons are visible; standard shows for every name.
    // Case makes no difference ("fat32" acts like "FAT32", "ntfs" like "NTFS"), "extX" gets
    // neither extra mode, and "HFS+" gets deep only.
    const struct {
        const wchar_t* fileSystem;
        bool advanced;
        bool deep;
    } cases[] = {
        {L"FAT12", true, false},   {L"FAT16", true, false},  {L"FAT32", true, false},
        {L"FAT64", true, false},   {L"fat32", true, false},  {L"exFat", true, false},
        {L"extX", false, false},   {L"HFS+", false, true},   {L"NTFS", true, true},
        {L"ntfs", true, true},     {L"CUSTOM ", true, true}, {L"Linux filesystem", true, true},
        {L"  FAT32", true, false},  // classified by its first non-blank characters
    };
    // Install runs once per edition, then every file system case gets a fresh HostRun.
    for (const EditionProfile* edition : {&CalvetherEdition(), &BrunsoltEdition()}) {
        page_chain::Install(*edition);
        for (const auto& c : cases) {
            SCOPED_TRACE(WideToUtf8(std::wstring(c.fileSystem) + L" in " + edition->registryKey));
            HostRun run;
            auto& driver = run.driver;
            OpenFor(run, Volume(c.fileSystem));
            EXPECT_EQ(driver.Caption(), L"Quillmoor");
            EXPECT_TRUE(driver.IsVisible(rm::kStandard));
            EXPECT_EQ(driver.IsVisible(rm::kAdvanced), c.advanced);
            EXPECT_EQ(driver.IsVisible(rm::kDeep), c.deep);
            // The advanced button stays enabled even for file systems where it is hidden.
            EXPECT_TRUE(driver.IsEnabled(rm::kAdvanced));
            EXPECT_EQ(driver.CheckState(rm::kStandard), BST_CHECKED);
            EXPECT_EQ(driver.Text(rm::kMaxFind), L"3");
            EXPECT_EQ(AppState().g_driveFormatted, 0);
            // Calvether hides the max-find controls and the formatted-drive box. Brunsolt shows
            // the labels but disables the edit and the box. The group captions differ only by a
            // trailing colon.
            if (edition->edition == Edition::Calvether) {
                EXPECT_EQ(driver.Text(rm::kModeGroup), L"Select Recovery Mode");
                for (int id : {rm::kMaxFindLabel, rm::kMaxFind, rm::kMaxFindHint, rm::kDriveFormatted})
                    EXPECT_FALSE(driver.IsVisible(id)) << "control " << id;
            } else {
                EXPECT_EQ(driver.Text(rm::kModeGroup), L"Select Recovery Mode:");
                EXPECT_TRUE(driver.IsVisible(rm::kMaxFindLabel));
                EXPECT_TRUE(driver.IsVisible(rm::kMaxFindHint));
                EXPECT_FALSE(driver.IsEnabled(rm::kMaxFind));
                EXPECT_FALSE(driver.IsEnabled(rm::kDriveFormatted));
            }
            driver.Press(rm::kNext);
            ASSERT_EQ(driver.ShownPage(), res::kResultsPage);
            // handed records each volume and mode passed on to the results page, and back() is the
            // latest. Every field set by Volume must arrive unchanged.
            const page_chain::Handed& handed = run.chain.handed.back();
            EXPECT_EQ(handed.scanMode, kScanModeStandard);
            EXPECT_EQ(handed.volume.fileSystem, CString(c.fileSystem));
            EXPECT_EQ(handed.volume.startSector, 299008);
            EXPECT_EQ(handed.volume.indexText, CString(L"3"));
            EXPECT_EQ(handed.volume.sizeText, CString(L"64  MB"));
        }
    }
}

// "Is Drive Formated..?" only for FAT volumes in the advanced mode; any
// choice of a mode clears it.
TEST(RecoveryModePage, TheAdvancedModeOffersTheFormattedDriveChoiceForFatOnly)
{
    const struct {
        const EditionProfile& edition;
        const wchar_t* fileSystem;
        bool formattedChoice;
        // What the advanced-options page says without an image reader.
        bool restartBox;
    } cases[] = {
        {CalvetherEdition(), L"FAT32", true, false}, {CalvetherEdition(), L"FAT64", true, false},
        {CalvetherEdition(), L"exFat", false, false}, {CalvetherEdition(), L"NTFS", false, true},
        {BrunsoltEdition(), L"fat16", true, false},  {BrunsoltEdition(), L"exFat", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(std::wstring(c.fileSystem) + L" in " + c.edition.registryKey));
        page_chain::Install(c.edition);
        HostRun run;
        auto& driver = run.driver;
        OpenFor(run, Volume(c.fileSystem));
        // Calvether hides the options it withholds while Brunsolt only disables them. So offered
        // checks visibility in one edition and enabled state in the other, and one set of
        // expectations serves both.
        const bool hides = c.edition.edition == Edition::Calvether;
        const auto offered = [&](int id) { return hides ? driver.IsVisible(id) : driver.IsEnabled(id); };

        Command(run, rm::kAdvanced);
        EXPECT_EQ(driver.CheckState(rm::kAdvanced), BST_CHECKED);
        EXPECT_EQ(driver.CheckState(rm::kStandard), BST_UNCHECKED);
        EXPECT_TRUE(offered(rm::kMaxFind));
        EXPECT_TRUE(driver.IsVisible(rm::kMaxFindLabel));
        EXPECT_TRUE(driver.IsVisible(rm::kMaxFindHint));
        EXPECT_EQ(driver.Text(rm::kMaxFind), L"3");
        // Only FAT names get the formatted-drive choice: FAT32, FAT64 and fat16 do, exFat and NTFS
        // do not. A mismatch stops the case, since the presses below depend on it.
        ASSERT_EQ(offered(rm::kDriveFormatted), c.formattedChoice);
        // Next opens the advanced-options page. Without an image reader it
        // searches nothing, and Back leads back here with the choice kept.
        driver.Press(rm::kNext);
        // Of these cases, only NTFS in Calvether shows the restart box before the advanced-options
        // page appears.
        if (c.restartBox) {
            EXPECT_EQ(driver.AnswerMessageBox(IDOK).text,
                      L"Please Restart the program to re begin necessary initialization...");
        }
        EXPECT_FALSE(driver.HasOpenRequest());
        ASSERT_EQ(driver.ShownPage(), res::kAdvancedOptionsPage);
        EXPECT_EQ(driver.Text(res::advanced_options_page::kStatus), L"Processing.....");
        EXPECT_FALSE(driver.IsEnabled(res::advanced_options_page::kNext));
        driver.Press(res::advanced_options_page::kBack);
        ASSERT_EQ(driver.ShownPage(), res::kRecoveryModePage);
        EXPECT_EQ(driver.CheckState(rm::kAdvanced), BST_CHECKED);
        // Three presses toggle the flag to 1, back to 0, and then leave the box checked, so
        // choosing standard below has to clear a box that is set.
        if (c.formattedChoice) {
            driver.Press(rm::kDriveFormatted);
            EXPECT_EQ(AppState().g_driveFormatted, 1);
            driver.Press(rm::kDriveFormatted);
            EXPECT_EQ(AppState().g_driveFormatted, 0);
            driver.Press(rm::kDriveFormatted);
        }

        // Choosing standard clears the flag and the box, withdraws the advanced options and
        // unchecks advanced. Next then hands on standard mode with driveFormatted 0.
        driver.Press(rm::kStandard);
        EXPECT_EQ(AppState().g_driveFormatted, 0);
        EXPECT_EQ(driver.CheckState(rm::kDriveFormatted), BST_UNCHECKED);
        EXPECT_FALSE(offered(rm::kDriveFormatted));
        EXPECT_FALSE(offered(rm::kMaxFind));
        EXPECT_EQ(driver.CheckState(rm::kAdvanced), BST_UNCHECKED);
        driver.Press(rm::kNext);
        ASSERT_EQ(driver.ShownPage(), res::kResultsPage);
        EXPECT_EQ(run.chain.handed.back().scanMode, kScanModeStandard);
        EXPECT_EQ(run.chain.handed.back().driveFormatted, 0);
    }
}

TEST(RecoveryModePage, StandardAndDeepOpenTheResultsPageAndBackKeepsTheChoice)
{
    page_chain::Install(CalvetherEdition());
    HostRun run;
    auto& driver = run.driver;
    OpenFor(run, Volume(L"HFS+"));
    // HFS+ shows the deep button, so it can be chosen, and choosing it unchecks standard.
    driver.Press(rm::kDeep);
    EXPECT_EQ(driver.CheckState(rm::kStandard), BST_UNCHECKED);
    driver.Press(rm::kNext);
    ASSERT_EQ(driver.ShownPage(), res::kResultsPage);
    EXPECT_EQ(run.chain.handed.back().scanMode, kScanModeDeep);
    // The results page is a child of the mode page, which stays alive but hidden. So Back shows
    // the same window again with deep still checked.
    const HWND modePage = GetParent(driver.ShownWindow());
    EXPECT_FALSE(IsWindowVisible(modePage));

    driver.Press(page_chain::kResultsBack);
    EXPECT_EQ(driver.ShownWindow(), modePage);
    EXPECT_EQ(driver.CheckState(rm::kDeep), BST_CHECKED);
    driver.Press(rm::kStandard);
    driver.Press(rm::kNext);
    EXPECT_EQ(run.chain.handed.back().scanMode, kScanModeStandard);
    driver.Press(page_chain::kResultsBack);

    // The program's own Next: no results page yet, so the page stays.
    run.chain.resultsPageStandIn = false;
    // With resultsPageStandIn off, no results page is made: the mode page stays shown and handed
    // still holds only the two earlier entries.
    driver.Press(rm::kNext);
    EXPECT_EQ(driver.ShownPage(), res::kRecoveryModePage);
    EXPECT_FALSE(driver.HasOpenRequest());
    EXPECT_EQ(run.chain.handed.size(), 2u);

    // Back shows the volume list page and the page goes.
    driver.Press(rm::kBack);
    // Back on the mode page returns to the host window and destroys the mode page.
    EXPECT_EQ(driver.ShownWindow(), run.host.m_hWnd);
    EXPECT_FALSE(IsWindow(modePage));
}

// From the image page: the volumes of a partitioned disk, each with the
// modes of its file system.
TEST(RecoveryModePage, FromTheImagePageEachVolumeGetsItsModes)
{
    ASSERT_FALSE(fixtures::Ensure("partitioned_disks.sh").empty());
    page_chain::Install(BrunsoltEdition());
    page_chain::ChainRun run;
    auto& driver = run.driver;
    driver.Press(res::image_page::kBrowse);
    driver.AnswerFileDialog(Utf8ToWide(fixtures::Path("mbr.vhd")));
    driver.Press(res::image_page::kNext);
    driver.Press(res::scan_mode_page::kNext);
    // Rows 0, 1 and 4 of mbr.vhd's volume list get both extra modes, advanced only, and neither.
    // The last volume handed on, from row 4, is therefore the extX one.
    const struct {
        int row;
        bool advanced;
        bool deep;
    } rows[] = {{0, true, true}, {1, true, false}, {4, false, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        driver.ClickListRow(res::volume_list_page::kList, r.row);
        driver.Press(res::volume_list_page::kNext);
        ASSERT_EQ(driver.ShownPage(), res::kRecoveryModePage);
        EXPECT_EQ(driver.IsVisible(rm::kAdvanced), r.advanced);
        EXPECT_EQ(driver.IsVisible(rm::kDeep), r.deep);
        driver.Press(rm::kNext);
        ASSERT_EQ(driver.ShownPage(), res::kResultsPage);
        // The index text handed on is the list row's number, for example "4" for row 4.
        EXPECT_EQ(run.chain.handed.back().volume.indexText, CString(std::to_wstring(r.row)));
        // Pressing Back twice, first on the results page and then on the mode page, returns to the
        // volume list so the next row can be chosen.
        driver.Press(page_chain::kResultsBack);
        driver.Press(rm::kBack);
        ASSERT_EQ(driver.ShownPage(), res::kVolumeListPage);
    }
    EXPECT_EQ(run.chain.handed.back().volume.fileSystem, CString(L"extX"));
}

} // namespace
