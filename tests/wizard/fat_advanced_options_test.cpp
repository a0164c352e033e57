// The advanced mode of FAT16, FAT32 and exFAT volumes formatted over again,
// through the wizard: the advanced-options page searches the volume for
// allocation tables (and cluster heaps), lists them with the cluster sizes
// the file system offers, and the results page rebuilds the tree from the
// first, the old entries no directory reaches any more under "ORPHAN
// ENTRY". A FAT32 folder rebuilt so is saved as mtools wrote it, and Stop
// during the search lists the tables found so far.
#include "advanced_options_steps.h"
#include "held_candidate_search.h"
#include "page_chain.h"
#include "results_page_steps.h"

#include "support/fixtures.h"
#include "support/printers.h"
#include "support/scoped_time_zone.h"

#include "filesystems/dispatch/fat_volume_parser.h"
#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace ao = res::advanced_options_page;
namespace rm = res::recovery_mode_page;
namespace rp = res::results_page;
namespace fs = std::filesystem;

using advanced_options::GoToAdvancedOptions;

std::vector<std::wstring> ChildTexts(headless::Driver& driver, HTREEITEM parent)
{
    std::vector<std::wstring> texts;
    for (HTREEITEM child : driver.TreeChildren(rp::kTree, parent))
        texts.push_back(driver.TreeItem(rp::kTree, child).text);
    return texts;
}

// The orphans' folder of the rebuilt tree, expanded: its children come
// when it is expanded.
HTREEITEM ExpandedOrphans(headless::Driver& driver)
{
    const std::vector<std::wstring> rootLevel = ChildTexts(driver, driver.TreeChildren(rp::kTree).at(0));
    if (std::find(rootLevel.begin(), rootLevel.end(), L"ORPHAN ENTRY") == rootLevel.end()) {
        ADD_FAILURE() << ::testing::PrintToString(rootLevel);
        return nullptr;
    }
    const HTREEITEM orphans = driver.TreeItemAt(rp::kTree, {L"ROOT", L"ORPHAN ENTRY"});
    driver.ClickTreeItem(rp::kTree, orphans, headless::TreePart::Button);
    driver.WaitForWorkers();
    return orphans;
}

struct FormattedCase {
    const char* script;
    const char* image;
    const wchar_t* box;
    const wchar_t* firstCandidate;
    std::vector<std::wstring> clusters;
    // A folder of the volume before the format, found again below the
    // orphans' folder.
    const wchar_t* oldFolder;
};

const FormattedCase kCases[] = {
    {"fat_images.sh", "fat16-formatted-disk.vhdx",
     L"Number of FAT-ENTRY found = 2 . Please select the choice from combo box and click Parse button to proceed.",
     L"FAT_ENTRY:0", {L"2", L"4", L"8", L"16", L"2", L"32", L"64", L"128"}, L"nested"},
    {"exfat_images.sh", "exfat-formatted-disk.vhdx",
     L"Number of FAT64-ENTRY found = 1 and Number of HeapOffset-ENTRY found =  2  . Please select the choice from ( "
     L"Entry and Heap ) Combobox and click Parse button to proceed.",
     L"FAT64_ENTRY:0", {L"3", L"8", L"9", L"10", L"11"}, L"nested"},
};

void PrintTo(const FormattedCase& c, std::ostream* os) { *os << c.image; }

class FatAdvancedOptionsTest : public ::testing::TestWithParam<FormattedCase> {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(fixtures::Ensure(GetParam().script).empty());
        results_road::Install(CalvetherEdition());
    }
};

TEST_P(FatAdvancedOptionsTest, ListsTheTablesAndRebuildsTheOldTree)
{
    const FormattedCase& c = GetParam();
    page_chain::ChainRun run;
    auto& driver = run.driver;
    GoToAdvancedOptions(driver, c.image);
    ASSERT_EQ(driver.ShownPage(), res::kAdvancedOptionsPage);
    EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, c.box);
    driver.WaitForWorkers();
    EXPECT_EQ(driver.Text(ao::kStatus), L"Parsing done.Click Next to continue.");
    EXPECT_EQ(driver.Text(ao::kCandidateCombo), c.firstCandidate);
    EXPECT_EQ(driver.Items(ao::kClusterCombo), c.clusters);

    driver.Press(ao::kNext);
    driver.AnswerMessageBox(IDOK);
    driver.WaitForWorkers();
    ASSERT_EQ(driver.ShownPage(), res::kResultsPage);
    const HTREEITEM orphans = ExpandedOrphans(driver);
    ASSERT_NE(orphans, nullptr);
    const std::vector<std::wstring> orphanNames = ChildTexts(driver, orphans);
    EXPECT_NE(std::find(orphanNames.begin(), orphanNames.end(), c.oldFolder), orphanNames.end())
        << ::testing::PrintToString(orphanNames);
}

INSTANTIATE_TEST_SUITE_P(Formatted, FatAdvancedOptionsTest, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return param.index == 0 ? "Fat16" : "ExFat"; });

// The FAT32 volume: mkfs.fat gave it one sector per cluster, the size its
// boot sector still says and the first the page offers. Its root's first
// cluster was written over; its folders are found again as orphans.
const wchar_t* const kFat32CountBox =
    L"Number of FAT32-ENTRY found = %d . Please select the choice from combo box and click Parse button to proceed.";

class Fat32AdvancedOptionsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(fixtures::Ensure("fat_images.sh").empty()); }
    void TearDown() override { AppState().g_driveFormatted = 0; }

    // Both tables of the volume listed, the boot sector's cluster size
    // first and chosen; the worker's controls gone, Next and Back usable.
    static void ExpectBothTablesListed(headless::Driver& driver)
    {
        EXPECT_EQ(driver.Items(ao::kCandidateCombo), (std::vector<std::wstring>{L"FAT32_ENTRY:0", L"FAT32_ENTRY:1"}));
        EXPECT_EQ(driver.Text(ao::kCandidateCombo), L"FAT32_ENTRY:0");
        advanced_options::ExpectSearchEnded(driver, L"Parsing done.Click Next to continue.",
                                            {L"1", L"2", L"4", L"16", L"32", L"64", L"8"});
    }

    // Next: the results page rebuilds the tree; the old "Docs" folder, with
    // its nested folders, is found again below the orphans.
    static HTREEITEM RebuiltDocs(headless::Driver& driver, const wchar_t* completion)
    {
        driver.Press(ao::kNext);
        EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, completion);
        driver.WaitForWorkers();
        EXPECT_EQ(driver.ShownPage(), res::kResultsPage);
        const HTREEITEM orphans = ExpandedOrphans(driver);
        if (orphans == nullptr)
            return nullptr;
        const HTREEITEM docs = driver.TreeItemAt(rp::kTree, {L"ROOT", L"ORPHAN ENTRY", L"Docs"});
        driver.ClickTreeItem(rp::kTree, docs, headless::TreePart::Button);
        driver.WaitForWorkers();
        EXPECT_EQ(ChildTexts(driver, docs), (std::vector<std::wstring>{L"nested", L"report.bin"}));
        return docs;
    }

    // mtools wrote the times as the clock of UTC: here the local clock is
    // that of UTC too, so the saved times are the written ones.
    ScopedTimeZone m_zone{"UTC0"};
};

// Brunsolt here; Calvether below and for FAT16 and exFAT above.
TEST_F(Fat32AdvancedOptionsTest, RebuildsTheOldFoldersAndSavesTheirFiles)
{
    results_road::Install(BrunsoltEdition());
    page_chain::ChainRun run;
    auto& driver = run.driver;
    // Its table is new: files are read from their first cluster on.
    GoToAdvancedOptions(driver, "fat32-formatted-disk.vhd", L"", true);
    EXPECT_EQ(AppState().g_driveFormatted, 1);
    ASSERT_EQ(driver.ShownPage(), res::kAdvancedOptionsPage);
    EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, FormatWideText(kFat32CountBox, 2));
    driver.WaitForWorkers();
    ExpectBothTablesListed(driver);

    const HTREEITEM docs =
        RebuiltDocs(driver, L"Scanning processing done.Select save button to save the data.");
    ASSERT_NE(docs, nullptr);
    // Saved, the folder holds what mtools wrote there before the format,
    // byte for byte and with its times; the folders lose their padding.
    fixtures::TempDir out("fat32-advanced");
    const fs::path docsOut = fs::path(out.path()) / "docs";
    fs::create_directory(docsOut);
    driver.ClickTreeItem(rp::kTree, docs);
    results_road::SaveSelected(driver, results_road::BrunsoltFolderSave(), docsOut, 3);
    results_road::ExpectSameFilesIgnoringCase(docsOut, fixtures::Path("fat-files/Docs"));
    EXPECT_TRUE(fs::is_directory(docsOut / "nested" / "deeper" / "deepest"));
}

// Stop while the search reads the volume: held at the start of its second
// chunk, after the first chunk gave both tables. The search ends with the
// chunk it is reading, lists what it found, shows its box, and only then
// are Next and Back usable; Next rebuilds from what was found.
TEST_F(Fat32AdvancedOptionsTest, StopListsTheTablesFoundSoFar)
{
    results_road::Install(CalvetherEdition());
    page_chain::ChainRun run;
    held_search::Hold hold;
    run.chain.newAdvancedOptionsPage = [&hold] {
        return new held_search::HeldAdvancedOptions(hold, [](VolumeParser& parser) {
            auto* fat = dynamic_cast<FatVolumeParser*>(&parser);
            return fat != nullptr && !fat->Parser().fatCandidates.empty();
        });
    };
    auto& driver = run.driver;
    // More than there are: without Stop the search reads the whole volume.
    GoToAdvancedOptions(driver, "fat32-formatted-disk.vhdx", L"20");
    const HANDLE worker = hold.WaitForHeld();
    ASSERT_EQ(driver.ShownPage(), res::kAdvancedOptionsPage);
    advanced_options::ExpectSearchRunning(driver);

    driver.Press(ao::kStop);
    EXPECT_EQ(driver.NextMessageBox().text, FormatWideText(kFat32CountBox, 2));
    EXPECT_FALSE(driver.IsEnabled(ao::kNext));
    EXPECT_FALSE(driver.IsEnabled(ao::kBack));
    driver.AnswerMessageBox(IDOK);
    driver.WaitForWorkers();
    EXPECT_EQ(WaitForSingleObject(worker, 0), WAIT_OBJECT_0);
    ExpectBothTablesListed(driver);
    // The chunk read when Stop came was the last: the search's progress
    // went from there to its end.
    const std::vector<WPARAM> positions = hold.Positions();
    ASSERT_EQ(positions.size(), 3u) << ::testing::PrintToString(positions);
    EXPECT_EQ(positions.front(), 0u);
    EXPECT_GT(positions[1], 0u);
    EXPECT_EQ(positions.back(), 1000u);

    EXPECT_NE(RebuiltDocs(driver, L"Scanning process completed."), nullptr);
}

// Volumes whose old geometry no boot sector names any more, through the
// pages as a user goes: the page's first cluster value (the new format's,
// or the page's own first without a boot sector) or another one chosen by
// hand. A folder the rebuild lists whole is saved as it was written, and
// the save's box reports no file not written whole.
struct OldGeometryCase {
    const char* name;
    const char* image;
    // The cluster value chosen on the page; null keeps its first.
    const wchar_t* cluster;
    std::vector<std::wstring> folder;
};

const OldGeometryCase kOldGeometryCases[] = {
    {"Fat16OverLargerClustersPageValue", "fat16-s4-over-s16-disk.vhdx", nullptr, {L"photos"}},
    {"Fat16OverLargerClustersOtherValue", "fat16-s4-over-s16-disk.vhdx", L"8", {L"photos"}},
    {"Fat32TablesGonePageValue", "fat32-tables-gone-disk.vhdx", nullptr, {L"photos", L"2021"}},
    {"Fat32TablesGoneOtherValue", "fat32-tables-gone-disk.vhdx", L"16", {L"photos", L"2021"}},
};

void PrintTo(const OldGeometryCase& c, std::ostream* os) { *os << c.name; }

class FatOldGeometryPageTest : public ::testing::TestWithParam<OldGeometryCase> {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(fixtures::Ensure("fat_other_geometry_images.sh").empty());
        results_road::Install(CalvetherEdition());
    }
    void TearDown() override { AppState().g_driveFormatted = 0; }

    ScopedTimeZone m_zone{"UTC0"};
};

TEST_P(FatOldGeometryPageTest, SavesTheOldFilesAsWritten)
{
    const OldGeometryCase& c = GetParam();
    page_chain::ChainRun run;
    auto& driver = run.driver;
    GoToAdvancedOptions(driver, c.image, L"", true);
    ASSERT_EQ(driver.ShownPage(), res::kAdvancedOptionsPage);
    driver.AnswerMessageBox(IDOK);
    driver.WaitForWorkers();
    if (c.cluster != nullptr)
        driver.Choose(ao::kClusterCombo, c.cluster);
    driver.Press(ao::kNext);
    driver.AnswerMessageBox(IDOK);
    driver.WaitForWorkers();
    ASSERT_EQ(driver.ShownPage(), res::kResultsPage);

    std::vector<std::wstring> path{L"ROOT"};
    for (const std::wstring& name : c.folder) {
        path.push_back(name);
        driver.ClickTreeItem(rp::kTree, driver.TreeItemAt(rp::kTree, path), headless::TreePart::Button);
        driver.WaitForWorkers();
    }
    driver.ClickTreeItem(rp::kTree, driver.TreeItemAt(rp::kTree, path));
    fixtures::TempDir out("fat-old-geometry");
    driver.Press(rp::kCalvetherButtons.save);
    driver.AnswerFolderDialog(fs::path(out.path()).wstring());
    driver.AnswerMessageBox(IDYES);
    EXPECT_EQ(driver.AnswerMessageBox(IDOK).text.find(L"not written whole"), std::wstring::npos);
    fs::path written = fixtures::Path("fat-geometry-files/tree");
    for (const std::wstring& name : c.folder)
        written /= name;
    results_road::ExpectSameFilesIgnoringCase(out.path(), written);
}

INSTANTIATE_TEST_SUITE_P(OldGeometry, FatOldGeometryPageTest, ::testing::ValuesIn(kOldGeometryCases),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
