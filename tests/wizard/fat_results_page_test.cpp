// The results page on the FAT32 volume of an MBR disk, reached from the
// image page in both programs: the root level, the recycle bin's entries
// under the names their "$I" companions record, the file list's texts, and
// saved folders compared with what mtools wrote (bytes and modification
// times); and on a volume whose folder's chain was cut in the table, the
// folder named as not listed whole before the completion.
#include "results_page_steps.h"

#include "support/fixtures.h"
#include "support/scoped_time_zone.h"
#include "support/printers.h"

#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace {

using namespace res::results_page;
using RoadRun = results_road::Run;
using namespace results_road;
namespace fs = std::filesystem;

constexpr std::size_t kFat32Volume = 1;

struct EditionCase {
    const EditionProfile& edition;
    const char* image;
    const wchar_t* completion;
    results_road::SaveTexts save;
};

const EditionCase kEditions[] = {
    {CalvetherEdition(),
     "fat-disk.vhdx",
     L"Scanning process completed.",
     CalvetherFolderSave(L"Saving process done.")},
    {BrunsoltEdition(),
     "fat-disk.vhd",
     L"Scanning processing done.Select save button to save the data.",
     BrunsoltFolderSave()},
};

class FatResultsPage : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(fixtures::Ensure("fat_images.sh").empty()); }

    // mtools wrote the times as the clock of UTC: here the local clock is
    // that of UTC too, so the saved times are the written ones.
    ScopedTimeZone m_zone{"UTC0"};
};

TEST_F(FatResultsPage, FromTheImageToSavedFilesInEitherEdition)
{
    for (const EditionCase& c : kEditions) {
        SCOPED_TRACE(c.edition.registryKey);
        results_road::Install(c.edition);
        RoadRun run;
        auto& driver = run.driver;
        TheChoice().volume = kFat32Volume;
        TheChoice().mode = kScanModeStandard;
        results_road::GoToResults(run, fixtures::Path(c.image));
        EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, c.completion);
        driver.WaitForWorkers();
        ASSERT_EQ(driver.ShownPage(), res::kResultsPage);

        // The root level: folders and files, the hidden one too, each
        // short name in the case its slot records; the volume label stays
        // out; deleted entries in red.
        const HTREEITEM root = driver.TreeChildren(kTree).at(0);
        const auto top = ChildTexts(run, root);
        for (const wchar_t* name : {L"Docs", L"DATA", L"$RECYCLE.BIN", L"readme.txt", L"hidden.txt", L"MAKEFILE",
                                    L"NOTE.MD", L"deleted-big.bin", L"\xFFE5lddir"})
            EXPECT_NE(std::find(top.begin(), top.end(), name), top.end()) << WideToUtf8(name);
        for (const wchar_t* name : {L"README.TXT", L"HIDDEN.TXT", L"FAT32VOL   ", L"DUMMY ENTRY"})
            EXPECT_EQ(std::find(top.begin(), top.end(), name), top.end()) << WideToUtf8(name);
        EXPECT_EQ(driver.TreeItem(kTree, ItemAt(run, {L"deleted-big.bin"})).textColor, RGB(255, 0, 0));
        EXPECT_EQ(ChildTexts(run, ItemAt(run, {L"Docs"})), std::vector<std::wstring>{L"..DUMY.."});

        // The bin's "$R" entry shows the name its "$I" entry recorded.
        const HTREEITEM bin = ItemAt(run, {L"$RECYCLE.BIN"});
        driver.ClickTreeItem(kTree, bin);
        EXPECT_EQ(ChildTexts(run, bin), (std::vector<std::wstring>{L"$IK2Q7ZP.txt", L"letter.txt"}));

        // A label click lists the folder's files with their texts; a
        // folder inside a deleted folder is red, its live sibling is not.
        const HTREEITEM docs = ItemAt(run, {L"Docs"});
        driver.ClickTreeItem(kTree, docs);
        EXPECT_EQ(ChildTexts(run, docs), (std::vector<std::wstring>{L"nested", L"report.bin"}));
        ASSERT_EQ(driver.ListRowCount(kFileList), 1);
        EXPECT_EQ(driver.ListRowTexts(kFileList, 0),
                  (std::vector<std::wstring>{L"report.bin", L"04/05/2015  06:07 AM", L"04/05/2015 ",
                                             L"04/05/2015  06:07 AM", L"19.53 KB", L"-A"}));
        driver.ClickTreeItem(kTree, ItemAt(run, {L"\xFFE5lddir"}));
        EXPECT_EQ(driver.TreeItem(kTree, ItemAt(run, {L"\xFFE5lddir", L"\xFFE5.txt"})).textColor, RGB(255, 0, 0));

        // Saving Docs writes every file below it, as written, with its
        // time; the folders lose their short names' padding.
        fixtures::TempDir out("fat-results");
        const fs::path docsOut = fs::path(out.path()) / "docs";
        fs::create_directory(docsOut);
        driver.ClickTreeItem(kTree, docs);
        SaveSelected(run, c.save, docsOut, 3);
        ExpectSameFilesIgnoringCase(docsOut, fixtures::Path("fat-files/Docs"));
        EXPECT_TRUE(fs::is_directory(docsOut / "nested" / "deeper" / "deepest"));

        // Saving the bin writes the "$R" entry under its recorded name.
        const fs::path binOut = fs::path(out.path()) / "bin";
        fs::create_directory(binOut);
        driver.ClickTreeItem(kTree, bin);
        SaveSelected(run, c.save, binOut, 2);
        EXPECT_EQ(fixtures::ReadFileBytes((binOut / "letter.txt").string()),
                  std::vector<std::uint8_t>({'d', 'e', 'a', 'r', ' ', 'a', 'n', 'n', '\n'}));

        // A double click writes one file into the folder the last Save
        // chose, without a word; one it cannot write (a folder in the way)
        // is named with its path.
        const HTREEITEM readme = ItemAt(run, {L"readme.txt"});
        driver.ClickTreeItem(kTree, readme);
        driver.DoubleClickTreeItem(kTree, readme);
        EXPECT_FALSE(driver.HasOpenRequest());
        EXPECT_TRUE(fs::is_regular_file(binOut / "readme.txt"));
        fs::create_directory(binOut / "NOTE.MD");
        const HTREEITEM note = ItemAt(run, {L"NOTE.MD"});
        driver.ClickTreeItem(kTree, note);
        driver.DoubleClickTreeItem(kTree, note);
        const auto failed = driver.AnswerMessageBox(IDOK);
        EXPECT_EQ(failed.text, FormatWideText(kFileNotWrittenText, (binOut / "NOTE.MD").wstring().c_str()));
        EXPECT_EQ(failed.caption, L"Quillmoor");

        driver.Press(kBack);
        EXPECT_EQ(driver.ShownPage(), results_road::kRecoveryModePage);
    }
}

// big/'s chain cut after its 10th cluster, its rest elsewhere: the page
// names it in its box before the completion, and lists and saves what its
// clusters up to the cut hold.
TEST_F(FatResultsPage, AFolderWhoseChainIsCutIsNamedBeforeTheCompletion)
{
    ASSERT_FALSE(fixtures::Ensure("fat_broken_folder_chains.sh").empty());
    const EditionCase& c = kEditions[1];
    results_road::Install(c.edition);
    RoadRun run;
    auto& driver = run.driver;
    TheChoice().volume = 0;
    TheChoice().mode = kScanModeStandard;
    results_road::GoToResults(run, fixtures::Path("fat32-cut-folder-disk.vhd"));
    const auto unlisted = driver.AnswerMessageBox(IDOK);
    EXPECT_EQ(unlisted.text, L"Folders not listed whole: 1\nbig");
    EXPECT_EQ(unlisted.caption, L"Quillmoor");
    EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, c.completion);
    driver.WaitForWorkers();
    ASSERT_EQ(driver.ShownPage(), res::kResultsPage);

    const HTREEITEM big = ItemAt(run, {L"big"});
    driver.ClickTreeItem(kTree, big);
    const std::vector<std::wstring> listed = ChildTexts(run, big);
    ASSERT_GT(listed.size(), 0u);
    EXPECT_LT(listed.size(), 200u);
    EXPECT_NE(ItemAt(run, {L"flat"}), nullptr);

    // The save names the folder among what it could not write whole.
    fixtures::TempDir out("fat-cut-folder-page");
    results_road::SaveTexts save = c.save;
    save.done = L"work done\nFiles not written whole: 1";
    SaveSelected(run, save, out.path(), static_cast<INT64>(listed.size()));
    for (const std::wstring& name : listed) {
        SCOPED_TRACE(WideToUtf8(name));
        const std::vector<std::uint8_t> bytes = fixtures::ReadFileBytes((fs::path(out.path()) / WideToUtf8(name)).string());
        const std::string text(bytes.begin(), bytes.end());
        ASSERT_GT(text.size(), 6u);
        // mtools wrote "file N" into "file number N.txt".
        EXPECT_EQ("file number " + text.substr(5, text.size() - 6) + ".txt", WideToUtf8(name));
    }
}

} // namespace
