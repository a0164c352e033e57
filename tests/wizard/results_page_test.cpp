// The results page on an MBR disk with two NTFS volumes, reached from the
// image page: the parse, the lazy tree and its file list, saving a folder
// and single files, compared with what was written to the volume (bytes
// and modification times), the recycle-bin names, and the volumes no
// parser reads.
#include "results_page_steps.h"

#include "support/fixtures.h"
#include "support/printers.h"

#include "filesystems/dispatch/name_search.h"
#include "filesystems/dispatch/tree_expansion.h"
#include "imaging/read_write_interface.h"
#include "platform/win32/text_encoding.h"
#include "wizard/page_pointers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <sys/stat.h>

namespace {

using namespace res::results_page;
using RoadRun = results_road::Run;
using results_road::TheChoice;
using results_road::ExpectSameFiles;
using results_road::LocalTimeText;
using results_road::StatOf;
using results_road::TreeOf;
namespace fs = std::filesystem;

std::wstring wide(const std::string& text) { return Utf8ToWide(text); }

struct EditionCase {
    const EditionProfile& edition;
    const char* image;
    const wchar_t* completion;
    const wchar_t* doneStatus;
    const wchar_t* question;  // with %lld
    UINT questionType;
    bool questionCaptionIsProduct;
    const wchar_t* saveDone;
    const wchar_t* noOutputFolder;
    int save;
};

const EditionCase& calvether()
{
    static const EditionCase c{CalvetherEdition(),
                               "ntfs-wizard.vhdx",
                               L"Scanning process completed.",
                               L"Processing done...",
                               L"number of files found inside this folder = %lld .do u want to continue dumping these "
                               L"files..?",
                               MB_YESNO | MB_ICONINFORMATION,
                               true,
                               L"Saving process done.",
                               L"Select output folder",
                               kCalvetherButtons.save};
    return c;
}

const EditionCase& brunsolt()
{
    static const EditionCase c{BrunsoltEdition(),
                               "ntfs-wizard.vhd",
                               L"Scanning processing done.Select save button to save the data.",
                               L"Scanning processing done.Select save button to save the data.",
                               L"Number of files found inside this folder = %lld .Do you want to continue dumping these "
                               L"files..?",
                               MB_YESNO,
                               false,
                               L"work done",
                               L"Please select valid output folder",
                               kBrunsoltButtons.save};
    return c;
}

class ResultsPage : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE((m_fixtures = fixtures::Ensure("ntfs_wizard_disk.sh")).empty()); }

    static fs::path written() { return fixtures::Path("ntfs-wizard-files"); }

    // The results page of the chosen volume and mode, its parse finished
    // and its completion box answered.
    static void parse(RoadRun& run, const EditionCase& c, std::size_t volume, ScanMode mode)
    {
        TheChoice().volume = volume;
        TheChoice().mode = mode;
        results_road::GoToResults(run, fixtures::Path(c.image));
        const auto box = run.driver.AnswerMessageBox(IDOK);
        EXPECT_EQ(box.text, c.completion);
        EXPECT_EQ(box.caption, L"Quillmoor");
        EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONINFORMATION));
        run.driver.WaitForWorkers();
        ASSERT_EQ(run.driver.ShownPage(), res::kResultsPage);
    }

    static void save(RoadRun& run, const EditionCase& c, const fs::path& into, INT64 expectedFiles)
    {
        results_road::SaveSelected(run, {c.save, c.question, c.questionType, c.questionCaptionIsProduct, c.saveDone},
                                   into, expectedFiles);
    }

    static HTREEITEM item(RoadRun& run, std::vector<std::wstring> path) { return results_road::ItemAt(run, path); }
    static std::vector<std::wstring> childTexts(RoadRun& run, HTREEITEM parent)
    {
        return results_road::ChildTexts(run, parent);
    }

    std::string m_fixtures;
};

TEST_F(ResultsPage, FromTheImageToSavedFilesInEitherEdition)
{
    for (const EditionCase* c : {&calvether(), &brunsolt()}) {
        SCOPED_TRACE(c->edition.registryKey);
        results_road::Install(c->edition);
        RoadRun run;
        auto& driver = run.driver;
        parse(run, *c, 0, kScanModeStandard);
        EXPECT_EQ(driver.Caption(), L"Quillmoor");
        EXPECT_EQ(driver.Text(kVolumeLabel), L"0") << "the volume's index text: discovery gives no label";
        EXPECT_EQ(driver.Text(kStatus), c->doneStatus);
        for (int id : {kProgress, c->edition.templates->resultsButtons.stop, c->edition.templates->resultsButtons.pause,
                       c->edition.templates->resultsButtons.resume})
            EXPECT_FALSE(driver.IsVisible(id)) << id;
        EXPECT_TRUE(driver.IsEnabled(kBack));
        EXPECT_FALSE(driver.IsVisible(kOutputFolder));
        EXPECT_EQ(driver.ListColumns(kFileList), (std::vector<std::wstring>{L"File(s) List", L"Creation Time",
                                                                            L"Access Time", L"Modification Time",
                                                                            L"Size", L"Attribute"}));

        // The root level, with a placeholder under each folder with
        // entries; the root item expanded.
        const HTREEITEM root = driver.TreeChildren(kTree).at(0);
        EXPECT_EQ(driver.TreeItem(kTree, root).text, L"ROOT");
        EXPECT_TRUE(driver.TreeItem(kTree, root).expanded);
        const auto top = childTexts(run, root);
        for (const wchar_t* name : {L"docs", L"hostile", L"top.txt", L"ORPHAN_ENTRY"})
            EXPECT_NE(std::find(top.begin(), top.end(), name), top.end()) << WideToUtf8(name);
        const HTREEITEM docs = item(run, {L"docs"});
        EXPECT_EQ(childTexts(run, docs), std::vector<std::wstring>{L"..DUMY.."});

        // A click on its label fills the folder (deleted entries red) and
        // lists its files.
        driver.ClickTreeItem(kTree, docs);
        EXPECT_EQ(childTexts(run, docs),
                  (std::vector<std::wstring>{L"nested", L"report.txt", L"numbers.txt", L"gone.txt"}));
        EXPECT_EQ(driver.TreeItem(kTree, item(run, {L"docs", L"gone.txt"})).textColor, RGB(255, 0, 0));
        EXPECT_NE(driver.TreeItem(kTree, item(run, {L"docs", L"report.txt"})).textColor, RGB(255, 0, 0));
        EXPECT_EQ(childTexts(run, item(run, {L"docs", L"nested"})), std::vector<std::wstring>{L"..DUMY.."});
        const struct {
            const char* file;
            const wchar_t* size;
        } rows[] = {{"report.txt", L"30 Bytes"}, {"numbers.txt", L"223.53 KB"}, {"gone.txt", L"24 Bytes"}};
        ASSERT_EQ(driver.ListRowCount(kFileList), 3);
        for (int r = 0; r < 3; ++r) {
            SCOPED_TRACE(rows[r].file);
            const auto texts = driver.ListRowTexts(kFileList, r);
            ASSERT_EQ(texts.size(), 6u);
            EXPECT_EQ(texts[0], wide(rows[r].file));
            EXPECT_EQ(texts[3], LocalTimeText(StatOf(written() / "docs" / rows[r].file).st_mtime));
            EXPECT_EQ(texts[4], rows[r].size);
            EXPECT_FALSE(texts[1].empty());
            EXPECT_EQ(driver.ListCheck(kFileList, r), 1);
        }

        // Expanding a folder by its button fills it; one filled before
        // gets nothing more.
        driver.ClickTreeItem(kTree, docs, headless::TreePart::Button);
        EXPECT_EQ(childTexts(run, docs).size(), 4u);
        driver.ClickTreeItem(kTree, item(run, {L"docs", L"nested"}), headless::TreePart::Button);
        EXPECT_EQ(childTexts(run, item(run, {L"docs", L"nested"})), (std::vector<std::wstring>{L"empty", L"deep.txt"}));

        // Save the folder: every file below it, with its times.
        fixtures::TempDir out("results-save");
        const fs::path docsOut = fs::path(out.path()) / "docs";
        fs::create_directory(docsOut);
        driver.ClickTreeItem(kTree, docs);
        save(run, *c, docsOut, 4);
        ExpectSameFiles(docsOut, written() / "docs");
        EXPECT_EQ(driver.Text(kStatus), L"saving File  " + docsOut.wstring() + L"/gone.txt");
        EXPECT_EQ(driver.Text(kFileSize), L"");
        EXPECT_EQ(driver.ProgressPosition(kProgress), 4);

        // Hostile names stay inside the chosen folder, made safe and
        // numbered.
        const fs::path hostileOut = fs::path(out.path()) / "hostile";
        fs::create_directory(hostileOut);
        driver.ClickTreeItem(kTree, item(run, {L"hostile"}));
        save(run, *c, hostileOut, 4);
        ExpectSameFiles(hostileOut, written() / "hostile");
        EXPECT_EQ(TreeOf(out.path()).size(), TreeOf(docsOut).size() + TreeOf(hostileOut).size() + 2)
            << "nothing written beside the two folders";

        // Back returns to the recovery-mode page.
        driver.Press(kBack);
        EXPECT_EQ(driver.ShownPage(), results_road::kRecoveryModePage);
    }
}

// Deep mode finds the records anywhere on the volume and hangs every one
// under ORPHAN_ENTRY: its save writes each file written to the volume.
TEST_F(ResultsPage, DeepModeSavesEveryFileUnderOrphanEntry)
{
    results_road::Install(CalvetherEdition());
    RoadRun run;
    auto& driver = run.driver;
    parse(run, calvether(), 0, kScanModeDeep);
    const HTREEITEM root = driver.TreeChildren(kTree).at(0);
    EXPECT_EQ(childTexts(run, root), std::vector<std::wstring>{L"ORPHAN_ENTRY"});

    fixtures::TempDir out("results-deep");
    driver.ClickTreeItem(kTree, item(run, {L"ORPHAN_ENTRY"}));
    driver.Press(calvether().save);
    driver.AnswerFolderDialog(wide(out.path()));
    EXPECT_EQ(driver.AnswerMessageBox(IDYES).text.rfind(L"number of files found inside this folder = ", 0), 0u);
    EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, L"Saving process done.");

    // Same names are numbered, so each file is there under some name.
    std::multimap<std::vector<std::uint8_t>, std::time_t> saved;
    for (const auto& [relative, folder] : TreeOf(out.path())) {
        if (!folder)
            saved.emplace(fixtures::ReadFileBytes(out / relative), StatOf(fs::path(out.path()) / relative).st_mtime);
    }
    int compared = 0;
    for (const auto& [relative, folder] : TreeOf(written())) {
        if (folder)
            continue;
        SCOPED_TRACE(relative);
        const auto bytes = fixtures::ReadFileBytes((written() / relative).string());
        const auto [first, last] = saved.equal_range(bytes);
        ASSERT_NE(first, last);
        EXPECT_TRUE(std::any_of(first, last, [&](const auto& s) {
            return s.second == StatOf(written() / relative).st_mtime;
        }));
        ++compared;
    }
    EXPECT_EQ(compared, 9);
}

// The bin of the second volume: NTFS keeps a bin per user, so the pairs
// of the per-user folder get their recorded names, version 1 and 2 alike;
// an unknown version and a pair in the bin itself keep theirs. The "$I"
// copies leave nothing in the temporary folder.
TEST_F(ResultsPage, RecycleBinEntriesGetTheNamesTheirCompanionsRecord)
{
    fixtures::TempDir temp("results-tmp");
    const char* oldTemp = std::getenv("TMPDIR");
    const std::string keptTemp = oldTemp != nullptr ? oldTemp : "";
    setenv("TMPDIR", temp.path().c_str(), 1);
    results_road::Install(CalvetherEdition());
    {
        RoadRun run;
        auto& driver = run.driver;
        parse(run, calvether(), 1, kScanModeStandard);
        EXPECT_TRUE(fs::is_empty(temp.path()));

        const HTREEITEM bin = item(run, {L"$RECYCLE.BIN"});
        driver.ClickTreeItem(kTree, bin, headless::TreePart::Button);
        const std::wstring user = L"S-1-5-21-3623811015-3361044348-30300820-1013";
        EXPECT_EQ(childTexts(run, bin), (std::vector<std::wstring>{user, L"$RTOPLVL.txt", L"$ITOPLVL.txt"}));
        driver.ClickTreeItem(kTree, item(run, {L"$RECYCLE.BIN", user}));
        EXPECT_EQ(childTexts(run, item(run, {L"$RECYCLE.BIN", user})),
                  (std::vector<std::wstring>{L"letter.txt", L"$IABCDEF.txt", L"plan.docx", L"$I7Q2XZP.docx",
                                             L"$RVER3AB.txt", L"$IVER3AB.txt"}));
        EXPECT_EQ(driver.ListRowTexts(kFileList, 0).at(0), L"letter.txt");

        // Saved under the recorded names.
        fixtures::TempDir out("results-bin");
        save(run, calvether(), out.path(), 6);
        EXPECT_EQ(fixtures::ReadFileBytes(out / "letter.txt"), std::vector<std::uint8_t>({'d', 'e', 'a', 'r', ' ', 'a',
                                                                                            'n', 'n', '\n'}));
        EXPECT_TRUE(fs::exists(fs::path(out.path()) / "plan.docx"));
        EXPECT_TRUE(fs::exists(fs::path(out.path()) / "$RVER3AB.txt"));
    }
    if (oldTemp != nullptr)
        setenv("TMPDIR", keptTemp.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST_F(ResultsPage, DoubleClicksFillFoldersAndSaveOneFileIntoTheChosenFolder)
{
    for (const EditionCase* c : {&calvether(), &brunsolt()}) {
        SCOPED_TRACE(c->edition.registryKey);
        results_road::Install(c->edition);
        RoadRun run;
        auto& driver = run.driver;
        parse(run, *c, 0, kScanModeStandard);

        // No folder chosen yet: nothing is written anywhere.
        const HTREEITEM top = item(run, {L"top.txt"});
        driver.ClickTreeItem(kTree, top);
        driver.DoubleClickTreeItem(kTree, top);
        const auto box = driver.AnswerMessageBox(IDOK);
        EXPECT_EQ(box.text, c->noOutputFolder);

        // A folder double-clicked on its icon (a click on its label would
        // fill it first) is filled, its sub-folders too, and the list
        // shows its files by name only. Brunsolt marks deleted entries red
        // here as well.
        const HTREEITEM docs = item(run, {L"docs"});
        driver.DoubleClickTreeItem(kTree, docs, headless::TreePart::Icon);
        EXPECT_TRUE(driver.TreeItem(kTree, docs).expanded) << "the tree opens it too";
        EXPECT_EQ(childTexts(run, item(run, {L"docs", L"nested"})), (std::vector<std::wstring>{L"empty", L"deep.txt"}));
        ASSERT_EQ(driver.ListRowCount(kFileList), 3);
        EXPECT_EQ(driver.ListRowTexts(kFileList, 1), (std::vector<std::wstring>{L"numbers.txt", L"", L"", L"", L"", L""}));
        EXPECT_EQ(driver.TreeItem(kTree, item(run, {L"docs", L"gone.txt"})).textColor == RGB(255, 0, 0),
                  c->edition.edition == Edition::Brunsolt);

        // Once a Save chose a folder, a double click writes the file there.
        fixtures::TempDir out("results-one");
        driver.ClickTreeItem(kTree, item(run, {L"docs", L"nested"}));
        save(run, *c, out.path(), 1);
        driver.ClickTreeItem(kTree, top);
        driver.DoubleClickTreeItem(kTree, top);
        EXPECT_FALSE(driver.HasOpenRequest());
        EXPECT_EQ(fixtures::ReadFileBytes(out / "top.txt"), fixtures::ReadFileBytes((written() / "top.txt").string()));
        EXPECT_EQ(StatOf(fs::path(out.path()) / "top.txt").st_mtime, StatOf(written() / "top.txt").st_mtime);
    }
}

// What the tree and the list cannot hold for want of memory the page
// leaves out and says so, and it goes on: a folder expanded without room
// shows none of its children, and a folder's files without room for their
// rows are not listed, each with a box that gives the numbers.
TEST_F(ResultsPage, WhatTheTreeOrTheListHasNoRoomForIsLeftOutAndTold)
{
    results_road::Install(CalvetherEdition());
    RoadRun run;
    auto& driver = run.driver;
    parse(run, calvether(), 0, kScanModeStandard);
    ASSERT_NE(g_pVolumeScanDlg, nullptr);
    VolumeParser& parser = *g_pVolumeScanDlg->currentParser;
    ViewRoom& room = parser.Frame().viewRoom;
    const auto dataOf = [&](HTREEITEM item) { return driver.TreeItem(kTree, item).data; };

    // docs, filled while there is room; then none is left for its rows.
    const HTREEITEM docs = item(run, {L"docs"});
    driver.ClickTreeItem(kTree, docs, headless::TreePart::Button);
    std::size_t files = 0;
    for (const HTREEITEM child : driver.TreeChildren(kTree, docs))
        files += parser.IsListedFile(dataOf(child)) ? 1 : 0;
    ASSERT_GT(files, 1u);
    room = ViewRoom(0);
    driver.ClickTreeItem(kTree, docs);
    auto box = driver.AnswerMessageBox(IDOK);
    EXPECT_EQ(box.text, L"Not enough memory to list every file: 0 of the " + std::to_wstring(files) +
                            L" files are listed.");
    EXPECT_EQ(box.caption, L"Quillmoor");
    EXPECT_EQ(driver.ListRowCount(kFileList), 0);

    // hostile, expanded without room.
    const HTREEITEM hostile = item(run, {L"hostile"});
    std::size_t children = 0;
    parser.ForEachChild(dataOf(hostile), parser.ExpansionFill().endAtEmptyName,
                        [&](const ChildItem&) { ++children; });
    ASSERT_GT(children, 0u);
    driver.ClickTreeItem(kTree, hostile, headless::TreePart::Button);
    box = driver.AnswerMessageBox(IDOK);
    EXPECT_EQ(box.text, TreeShortOfMemoryNote(0, children).str());
    EXPECT_TRUE(driver.TreeChildren(kTree, hostile).empty());
}

// A search's hits are rows of the same list: without room for them the
// page lists none, says how many it found, and finishes the search as
// ever. The hits to expect are counted by the same walk beforehand.
TEST_F(ResultsPage, SearchHitsWithoutRoomAreLeftOutAndTold)
{
    results_road::Install(CalvetherEdition());
    RoadRun run;
    auto& driver = run.driver;
    parse(run, calvether(), 0, kScanModeStandard);
    ASSERT_NE(g_pVolumeScanDlg, nullptr);
    VolumeParser& parser = *g_pVolumeScanDlg->currentParser;
    constexpr const wchar_t* kPattern = L"\\.txt$";

    struct HitCount : NameSearchSink {
        void Hit(LPARAM, const CString&) override { ++hits; }
        int hits = 0;
    } counted;
    NamePattern pattern;
    ASSERT_TRUE(pattern.Compile(kPattern));
    ASSERT_TRUE(SearchTreeNames(g_pVolumeScanDlg->tree, parser, pattern, counted));
    ASSERT_GT(counted.hits, 1);

    parser.Frame().viewRoom = ViewRoom(0);
    driver.Type(kSearchEdit, kPattern);
    driver.Press(kSearchButton);
    const auto box = driver.AnswerMessageBox(IDOK);
    EXPECT_EQ(box.text, L"Not enough memory to list every file: 0 of the " + std::to_wstring(counted.hits) +
                            L" files are listed.");
    EXPECT_EQ(box.caption, L"Quillmoor");
    EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, L"Searching Finished");
    driver.WaitForWorkers();
    EXPECT_EQ(driver.ListRowCount(kFileList), 0);
    EXPECT_TRUE(driver.IsEnabled(kTree));
    EXPECT_TRUE(driver.IsEnabled(kSearchButton));
}

// The list's check box is mirrored to the file's tree item; a folder
// filled from the tree passes its check state on.
TEST_F(ResultsPage, CheckBoxesOfTheListFollowToTheTree)
{
    results_road::Install(CalvetherEdition());
    RoadRun run;
    auto& driver = run.driver;
    parse(run, calvether(), 0, kScanModeStandard);
    const HTREEITEM hostile = item(run, {L"hostile"});
    driver.ClickTreeItem(kTree, hostile, headless::TreePart::CheckBox);
    driver.ClickTreeItem(kTree, hostile, headless::TreePart::Button);
    for (HTREEITEM child : driver.TreeChildren(kTree, hostile))
        EXPECT_EQ(driver.TreeItem(kTree, child).stateImage & 3, 2) << WideToUtf8(driver.TreeItem(kTree, child).text);

    driver.ClickTreeItem(kTree, item(run, {L"docs"}));
    const HTREEITEM report = item(run, {L"docs", L"report.txt"});
    EXPECT_EQ(driver.ListRowData(kFileList, 0), reinterpret_cast<LPARAM>(report));
    driver.ClickListRow(kFileList, 0, true);
    EXPECT_EQ(driver.ListCheck(kFileList, 0), 2);
    EXPECT_EQ(driver.TreeItem(kTree, report).stateImage & 3, 2);
    driver.ClickListRow(kFileList, 0, true);
    EXPECT_EQ(driver.ListCheck(kFileList, 0), 1);
    EXPECT_EQ(driver.TreeItem(kTree, report).stateImage & 3, 1);
    // A click beside the box changes nothing.
    driver.ClickListRow(kFileList, 1);
    EXPECT_EQ(driver.TreeItem(kTree, item(run, {L"docs", L"numbers.txt"})).stateImage & 3, 1);
}

// Save writes only below a folder item: a cancelled chooser asks for a
// folder, the root item or a file saves nothing, and an empty folder
// saves nothing but is asked about.
TEST_F(ResultsPage, SaveWritesOnlyBelowAFolder)
{
    results_road::Install(CalvetherEdition());
    RoadRun run;
    auto& driver = run.driver;
    parse(run, calvether(), 0, kScanModeStandard);
    fixtures::TempDir out("results-nothing");

    driver.Press(calvether().save);
    driver.CancelFolderDialog();
    EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, L"Select output folder");

    for (const HTREEITEM selected : {driver.TreeChildren(kTree).at(0), item(run, {L"top.txt"})}) {
        driver.ClickTreeItem(kTree, selected);
        driver.Press(calvether().save);
        driver.AnswerFolderDialog(wide(out.path()));
        EXPECT_FALSE(driver.HasOpenRequest());
    }
    driver.ClickTreeItem(kTree, item(run, {L"docs"}), headless::TreePart::Button);
    driver.ClickTreeItem(kTree, item(run, {L"docs", L"nested"}), headless::TreePart::Button);
    driver.ClickTreeItem(kTree, item(run, {L"docs", L"nested", L"empty"}));
    driver.Press(calvether().save);
    driver.AnswerFolderDialog(wide(out.path()));
    EXPECT_EQ(driver.AnswerMessageBox(IDNO).text, FormatWideText(calvether().question, 0LL));
    EXPECT_TRUE(fs::is_empty(out.path()));

    // A file that cannot be written (a folder holds its name) is counted
    // in the end message; the others are written.
    fs::create_directory(fs::path(out.path()) / "report.txt");
    driver.ClickTreeItem(kTree, item(run, {L"docs"}));
    driver.Press(calvether().save);
    driver.AnswerFolderDialog(wide(out.path()));
    EXPECT_EQ(driver.AnswerMessageBox(IDYES).text, FormatWideText(calvether().question, 4LL));
    EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, L"Saving process done.\nFiles not written whole: 1");
    EXPECT_TRUE(fs::is_directory(fs::path(out.path()) / "report.txt"));
    EXPECT_EQ(fixtures::ReadFileBytes(out / "numbers.txt"), fixtures::ReadFileBytes((written() / "docs/numbers.txt").string()));
}

// No parser reads the file system: the page says so and Back works at
// once. Without an image reader nothing starts and Back stays off.
TEST_F(ResultsPage, VolumesNoParserReads)
{
    const struct {
        const EditionProfile& edition;
        const wchar_t* fileSystem;
        const wchar_t* box;
    } cases[] = {
        {CalvetherEdition(), L"FAT12", L"Not a valid drive."},
        {CalvetherEdition(), L"HFS", L"Not a valid drive."},
        {BrunsoltEdition(), L"Basic data partition", L"not a valid drive."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.fileSystem));
        results_road::Install(c.edition);
        TheChoice().edit = [&](VolumeInfo& volume) { volume.fileSystem = c.fileSystem; };
        RoadRun run;
        auto& driver = run.driver;
        results_road::GoToResults(run, fixtures::Path(c.edition.edition == Edition::Brunsolt ? "ntfs-wizard.vhd"
                                                                                             : "ntfs-wizard.vhdx"));
        const auto box = driver.AnswerMessageBox(IDOK);
        EXPECT_EQ(box.text, c.box);
        EXPECT_EQ(box.caption, L"Quillmoor");
        EXPECT_EQ(driver.Text(kStatus), L"Not a valid Drive .Go back");
        EXPECT_TRUE(driver.TreeChildren(kTree).empty());
        driver.Press(kBack);
        EXPECT_EQ(driver.ShownPage(), results_road::kRecoveryModePage);
    }

    results_road::Install(CalvetherEdition());
    TheChoice().edit = [](VolumeInfo&) {
        AppSharedState& state = AppState();
        delete state.g_imageReader;
        state.g_imageReader = nullptr;
    };
    RoadRun run;
    results_road::GoToResults(run, fixtures::Path("ntfs-wizard.vhdx"));
    EXPECT_EQ(run.driver.AnswerMessageBox(IDOK).text,
              L"Please Restart the program to re begin necessary initialization...");
    EXPECT_FALSE(run.driver.IsEnabled(kBack));
    EXPECT_EQ(RunningLayerThreads(), 0);
}

} // namespace
