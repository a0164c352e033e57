// The results page's name search on the NTFS disk of the results tests
// and on exFAT, ext4 and FAT disks, driven as the user drives it: hits in
// folders never expanded, deleted entries and root-level entries with
// their paths and details, an invalid and an empty pattern, a search
// after a search, and, with the worker held inside a read of the image,
// what the page does while it runs: tree greyed, Stop, Pause and Resume on
// the search, the rest held off, and the close box waiting for it.
#include "gated_reader.h"
#include "results_road.h"

#include "support/fixtures.h"
#include "support/printers.h"

#include "platform/ui/ui_thread.h"
#include "platform/win32/text_encoding.h"
#include "platform/win32/thread_api.h"

#include <gtest/gtest.h>

namespace {

using namespace res::results_page;
using RoadRun = results_road::Run;
using gated_reader::GateOpener;
using gated_reader::Gated;
using gated_reader::TheGate;
using results_road::TheChoice;

constexpr const wchar_t* kFinished = L"Searching Finished";
constexpr const wchar_t* kInvalid = L"such characters are not allowed for search.Try again with different pattern.";
constexpr const wchar_t* kPleaseWait = L"Please wait for the running process.";

class NameSearch : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(fixtures::Ensure("ntfs_wizard_disk.sh").empty()); }

    // The results page of the chosen volume, its parse done (the parse's
    // end box answered when it shows one).
    static void parseImage(RoadRun& run, const std::string& image, bool endBox = true)
    {
        results_road::GoToResults(run, fixtures::Path(image));
        if (endBox)
            run.driver.AnswerMessageBox(IDOK);
        run.driver.WaitForWorkers();
        ASSERT_EQ(run.driver.ShownPage(), res::kResultsPage);
    }
    // The same for the NTFS disk of the edition.
    static void parse(RoadRun& run, const EditionProfile& edition)
    {
        parseImage(run, edition.edition == Edition::Brunsolt ? "ntfs-wizard.vhd" : "ntfs-wizard.vhdx");
    }

    static void start(RoadRun& run, const wchar_t* pattern)
    {
        run.driver.Type(kSearchEdit, pattern);
        run.driver.Press(kSearchButton);
    }

    // A whole search: its end box answered.
    static void search(RoadRun& run, const wchar_t* pattern)
    {
        start(run, pattern);
        const auto box = run.driver.AnswerMessageBox(IDOK);
        EXPECT_EQ(box.text, kFinished);
        EXPECT_EQ(box.caption, L"Quillmoor");
        EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONINFORMATION));
        run.driver.WaitForWorkers();
    }

    static std::vector<std::wstring> hitPaths(RoadRun& run)
    {
        std::vector<std::wstring> paths;
        for (int row = 0; row < run.driver.ListRowCount(kFileList); ++row)
            paths.push_back(run.driver.ListRowTexts(kFileList, row).at(0));
        return paths;
    }

    static HTREEITEM item(RoadRun& run, std::vector<std::wstring> path)
    {
        path.insert(path.begin(), L"ROOT");
        return run.driver.TreeItemAt(kTree, path);
    }

    static VolumeScanDlg& page(RoadRun& run)
    {
        VolumeScanDlg* shown = nullptr;
        ui::RunOnUiThread(
            [&] { shown = dynamic_cast<VolumeScanDlg*>(CWnd::FromHandlePermanent(run.driver.ShownWindow())); });
        EXPECT_NE(shown, nullptr);
        return *shown;
    }

    static COLORREF treeBackground(RoadRun& run)
    {
        COLORREF colour = 0;
        ui::RunOnUiThread([&] {
            colour = static_cast<COLORREF>(::SendMessageW(::GetDlgItem(run.driver.ShownWindow(), kTree),
                                                          TVM_GETBKCOLOR, 0, 0));
        });
        return colour;
    }

    // The command of a control that may be disabled or hidden, as its
    // click would send it.
    static void command(RoadRun& run, int id)
    {
        const HWND shown = run.driver.ShownWindow();
        ui::PostInput([=] { SendMessageW(shown, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); });
    }

    // A double click on a tree item, as the tree reports it even while it
    // is disabled.
    static void doubleClick(RoadRun& run, HTREEITEM target)
    {
        const HWND shown = run.driver.ShownWindow();
        ui::PostInput([=] {
            const HWND tree = ::GetDlgItem(shown, kTree);
            SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(target));
            NMHDR header{tree, static_cast<UINT_PTR>(kTree), static_cast<UINT>(NM_DBLCLK)};
            SendMessageW(shown, WM_NOTIFY, kTree, reinterpret_cast<LPARAM>(&header));
        });
        run.driver.WaitUntilIdle();
    }

    static void expectWorkControlsShown(RoadRun& run, const EditionProfile& edition, bool shown)
    {
        const auto& buttons = edition.templates->resultsButtons;
        for (int id : {kProgress, buttons.stop, buttons.pause, buttons.resume})
            EXPECT_EQ(run.driver.IsVisible(id), shown) << id;
    }

    // A search held inside its first read of the image (the run made after
    // installing Gated(edition)). With the pattern below, that is the
    // details of its first hit, report.txt, in the walk of docs (the
    // folder walk itself reads nothing).
    static void startHeld(RoadRun& run, const EditionProfile& edition)
    {
        parse(run, edition);
        TheGate().hold(0);
        start(run, kHeldPattern);
        ASSERT_TRUE(TheGate().reached(1));
        ASSERT_FALSE(run.driver.IsEnabled(kTree)) << "held inside a folder's walk";
        ASSERT_EQ(run.driver.ListRowCount(kFileList), 0);
    }
    static constexpr const wchar_t* kHeldPattern = L"report|gone|dupA";
};

// Each search on one page, in turn: every one starts from an empty list
// and counts its hits from 1. Every wired file system is searched through
// the same code; here NTFS, exFAT, ext4, FAT16, FAT32 and HFS+.
TEST_F(NameSearch, ListsEveryHitWithItsPathInTheTree)
{
    struct Case {
        const wchar_t* pattern;
        std::vector<std::wstring> paths;
    };
    const struct {
        const char* fixtureScript;
        const char* image;
        std::size_t volume;
        std::vector<Case> cases;
        // The volume as the advance scan finds it, by its file system;
        // Calvether ends that parse without a box.
        const wchar_t* advanceScanFileSystem = nullptr;
        std::vector<std::string> fixtureArguments = {};
    } volumes[] = {
        {"ntfs_wizard_disk.sh",
         "ntfs-wizard.vhdx",
         0,
         {
             // Below folders never expanded; a deleted entry; "|" and case.
             {L"DEEP|gone", {L"ROOT\\docs\\nested\\deep.txt", L"ROOT\\docs\\gone.txt"}},
             // Two entries of one name.
             {L"^dupa\\.TXT$", {L"ROOT\\hostile\\dupA.txt", L"ROOT\\hostile\\dupA.txt"}},
             // Root-level entries without child items are tested by their
             // own names, a folder without entries too.
             {L"^top", {L"ROOT\\top.txt"}},
             {L"orphan", {L"ROOT\\ORPHAN_ENTRY"}},
             // Folders below the root level are walked, not tested.
             {L"docs|nested|empty|hostile", {}},
             {L"no such name", {}},
             {L"report", {L"ROOT\\docs\\report.txt"}},
         }},
        {"exfat_images.sh",
         "exfat-disk.vhdx",
         0,
         {
             {L"leaf|^n\\.txt$", {L"ROOT\\docs\\nested\\deeper\\deepest\\leaf.txt", L"ROOT\\docs\\nested\\n.txt"}},
             // The bin's entry under its restored name; deleted entries at
             // the root level and in a deleted folder.
             {L"letter|AB12|^a\\.txt$|DELETED\\.",
              {L"ROOT\\$RECYCLE.BIN\\$IAB12CD.txt", L"ROOT\\$RECYCLE.BIN\\letter.txt", L"ROOT\\deleted.txt",
               L"ROOT\\olddir\\a.txt"}},
             {L"docs|nested|olddir|deeper", {}},
         }},
        {"ext_images.sh",
         "ext4-disk.vhdx",
         0,
         {
             // Both names of a file with two are listed.
             {L"leaf|hard",
              {L"ROOT\\docs\\nested\\deeper\\leaf.txt", L"ROOT\\dirB\\hard-two", L"ROOT\\dirA\\hard-one"}},
             // Root-level items are tested whatever they are: symbolic
             // links, and lost+found, a folder without entries of its own.
             {L"^link-", {L"ROOT\\link-slow", L"ROOT\\link-fast"}},
             {L"docs|nested|deeper|dir|many|lost", {L"ROOT\\lost+found"}},
             {L"name-60\\.", {L"ROOT\\many\\entry-with-a-longer-name-60.txt"}},
         }},
        // Short folder names show in 8.3 form, without their padding.
        {"fat_images.sh",
         "fat-disk.vhdx",
         0,
         {
             {L"leaf|^n\\.txt$",
              {L"ROOT\\Docs\\nested\\deeper\\deepest\\leaf.txt", L"ROOT\\Docs\\nested\\n.txt"}},
             // Number 3 is deleted.
             {L"number [34] ",
              {L"ROOT\\Many Names\\long name number 3 of a folder that spans clusters.txt",
               L"ROOT\\Many Names\\long name number 4 of a folder that spans clusters.txt"}},
         }},
        {"fat_images.sh",
         "fat-disk.vhdx",
         1,
         {
             {L"letter|K2Q", {L"ROOT\\$RECYCLE.BIN\\$IK2Q7ZP.txt", L"ROOT\\$RECYCLE.BIN\\letter.txt"}},
             {L"deepest|nested|many|docs", {}},
         }},
        {"hfsplus_images.sh",
         "hfsplus-wizard.vhdx",
         0,
         {
             {L"DEEP|report", {L"ROOT\\docs\\nested\\deep.txt", L"ROOT\\docs\\report.txt"}},
             // Names beyond ASCII, one beyond the basic plane; the file
             // left in a free catalog node, at the root level.
             {L"\u65e5\u672c|smile|removed",
              {L"ROOT\\unicode\\\U0001F600 smile.txt", L"ROOT\\unicode\\\u65e5\u672c\u8a9e.txt", L"ROOT\\removed.txt"}},
             {L"docs|nested|empty|unicode", {}},
         },
         L"HFS+",
         {HFSPLUS_FIXTURE_TOOL}},
    };
    for (const auto& volume : volumes) {
        SCOPED_TRACE(std::string(volume.image) + " volume " + std::to_string(volume.volume));
        ASSERT_FALSE(fixtures::Ensure(volume.fixtureScript, volume.fixtureArguments).empty());
        results_road::Install(CalvetherEdition());
        TheChoice().volume = volume.volume;
        TheChoice().advanceScan = volume.advanceScanFileSystem != nullptr;
        TheChoice().volumeFileSystem = volume.advanceScanFileSystem;
        RoadRun run;
        auto& driver = run.driver;
        parseImage(run, volume.image, volume.advanceScanFileSystem == nullptr);
        for (const Case& c : volume.cases) {
            SCOPED_TRACE(WideToUtf8(c.pattern));
            search(run, c.pattern);
            EXPECT_EQ(hitPaths(run), c.paths);
            if (!c.paths.empty()) {
                EXPECT_EQ(driver.Text(kStatus), L"searched file " + std::to_wstring(c.paths.size()));
            }
            for (int row = 0; row < driver.ListRowCount(kFileList); ++row)
                EXPECT_EQ(driver.ListCheck(kFileList, row), 1) << "added unchecked";
            expectWorkControlsShown(run, CalvetherEdition(), false);
            EXPECT_TRUE(driver.IsEnabled(kTree));
            EXPECT_TRUE(driver.IsEnabled(kSearchButton));
            EXPECT_EQ(page(run).threadRunning.load(), 0);
        }
        EXPECT_EQ(AppState().g_searchPattern, CString(volume.cases.back().pattern));
        // The search read the records, not the tree: docs was never filled.
        const bool fat = std::string(volume.image) == "fat-disk.vhdx";
        EXPECT_EQ(driver.TreeChildren(kTree, item(run, {fat ? L"Docs" : L"docs"})).size(), 1u);
    }
}

// A hit's row holds its entry's record and the same details the folder's
// own listing shows.
TEST_F(NameSearch, HitsCarryTheirRecordsAndDetails)
{
    results_road::Install(CalvetherEdition());
    RoadRun run;
    auto& driver = run.driver;
    parse(run, CalvetherEdition());
    search(run, L"numbers|gone");
    ASSERT_EQ(hitPaths(run), (std::vector<std::wstring>{L"ROOT\\docs\\numbers.txt", L"ROOT\\docs\\gone.txt"}));
    const std::vector<std::wstring> numbers = driver.ListRowTexts(kFileList, 0);
    const std::vector<std::wstring> gone = driver.ListRowTexts(kFileList, 1);
    const LPARAM numbersData = driver.ListRowData(kFileList, 0);
    const LPARAM goneData = driver.ListRowData(kFileList, 1);
    EXPECT_EQ(numbers.at(4), L"223.53 KB");

    // While the list shows hits, a click on a row's box leaves the tree.
    driver.ClickListRow(kFileList, 0, true);
    EXPECT_EQ(driver.TreeItem(kTree, item(run, {L"docs"})).stateImage & 3, 1);

    driver.ClickTreeItem(kTree, item(run, {L"docs"}));
    EXPECT_EQ(driver.TreeItem(kTree, item(run, {L"docs", L"numbers.txt"})).data, numbersData);
    EXPECT_EQ(driver.TreeItem(kTree, item(run, {L"docs", L"gone.txt"})).data, goneData);
    ASSERT_EQ(driver.ListRowCount(kFileList), 3);
    for (const auto& [row, hit] : {std::pair{1, numbers}, std::pair{2, gone}}) {
        auto listed = driver.ListRowTexts(kFileList, row);
        SCOPED_TRACE(WideToUtf8(listed.at(0)));
        listed.erase(listed.begin());
        EXPECT_EQ(listed, std::vector<std::wstring>(hit.begin() + 1, hit.end()));
    }
}

TEST_F(NameSearch, AnInvalidPatternEndsTheSearchAndAnEmptyOneFindsNothing)
{
    results_road::Install(CalvetherEdition());
    RoadRun run;
    auto& driver = run.driver;
    parse(run, CalvetherEdition());
    for (const wchar_t* invalid : {L"*.jpg", L"a(b"}) {
        SCOPED_TRACE(WideToUtf8(invalid));
        search(run, L"txt");
        ASSERT_GT(driver.ListRowCount(kFileList), 0);
        start(run, invalid);
        const auto box = driver.AnswerMessageBox(IDOK);
        EXPECT_EQ(box.text, kInvalid);
        EXPECT_EQ(box.caption, L"Quillmoor");
        driver.WaitForWorkers();
        EXPECT_FALSE(driver.HasOpenRequest()) << "no \"Searching Finished\" after it";
        EXPECT_EQ(driver.ListRowCount(kFileList), 0);
        expectWorkControlsShown(run, CalvetherEdition(), false);
    }
    // The search can run again, and an empty pattern empties the list.
    search(run, L"^top");
    EXPECT_EQ(hitPaths(run), std::vector<std::wstring>{L"ROOT\\top.txt"});
    EXPECT_EQ(driver.Text(kStatus), L"searched file 1");
    search(run, L"");
    EXPECT_EQ(driver.ListRowCount(kFileList), 0);
}

// Calvether ends a search after its box; Brunsolt ends it before, so the
// page is free while the box is open.
TEST_F(NameSearch, EachProgramEndsTheSearchInItsOwnOrder)
{
    for (const EditionProfile* edition : {&CalvetherEdition(), &BrunsoltEdition()}) {
        SCOPED_TRACE(edition->registryKey);
        results_road::Install(*edition);
        RoadRun run;
        parse(run, *edition);
        start(run, L"^top");
        EXPECT_EQ(run.driver.NextMessageBox().text, kFinished);
        EXPECT_EQ(page(run).threadRunning.load(), edition->edition == Edition::Brunsolt ? 0 : 1);
        run.driver.AnswerMessageBox(IDOK);
        run.driver.WaitForWorkers();
        EXPECT_EQ(page(run).threadRunning.load(), 0);
        expectWorkControlsShown(run, *edition, false);
        EXPECT_EQ(hitPaths(run), std::vector<std::wstring>{L"ROOT\\top.txt"});
    }
}

// Stop ends the walk of the folder being searched; the next root-level
// folder is searched as always. While the search runs the tree is greyed
// and everything that reads the records waits.
TEST_F(NameSearch, StopEndsTheCurrentFolderAndTheRestWaitsMeanwhile)
{
    for (const EditionProfile* edition : {&CalvetherEdition(), &BrunsoltEdition()}) {
        SCOPED_TRACE(edition->registryKey);
        GateOpener opener;
        results_road::Install(Gated(*edition));
        RoadRun run;
        auto& driver = run.driver;
        startHeld(run, *edition);
        const bool brunsolt = edition->edition == Edition::Brunsolt;
        const auto& buttons = edition->templates->resultsButtons;

        const COLORREF window = GetSysColor(COLOR_WINDOW);
        EXPECT_EQ(treeBackground(run), RGB(GetRValue(window) - 10, GetGValue(window) - 10, GetBValue(window) - 10));
        EXPECT_FALSE(driver.IsEnabled(kSearchButton));
        EXPECT_EQ(driver.IsEnabled(buttons.save), !brunsolt);
        expectWorkControlsShown(run, *edition, true);
        EXPECT_EQ(driver.ProgressRange(kProgress), (std::pair<int, int>{0, 4})) << "the files below docs";

        // Search, Back and Save wait; a click on a label or a double
        // click does nothing.
        for (int id : {static_cast<int>(kSearchButton), static_cast<int>(kBack), buttons.save}) {
            command(run, id);
            EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, kPleaseWait) << id;
        }
        const HTREEITEM hostile = item(run, {L"hostile"});
        const HWND shown = driver.ShownWindow();
        ui::PostInput([=] { SendMessageW(shown, WM_TREE_LABELCLICK, 0, reinterpret_cast<LPARAM>(hostile)); });
        driver.WaitUntilIdle();
        EXPECT_EQ(driver.ListRowCount(kFileList), 0);
        doubleClick(run, hostile);
        EXPECT_EQ(driver.ListRowCount(kFileList), 0);
        EXPECT_EQ(driver.TreeChildren(kTree, hostile).size(), 1u) << "only its placeholder";

        driver.Press(buttons.stop);
        EXPECT_EQ(driver.Text(kStatus), L"stop button pressed.Please wait for the process to be stopped.");
        TheGate().open();
        EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, kFinished);
        driver.WaitForWorkers();
        EXPECT_EQ(hitPaths(run), (std::vector<std::wstring>{L"ROOT\\docs\\report.txt", L"ROOT\\hostile\\dupA.txt",
                                                            L"ROOT\\hostile\\dupA.txt"}));
        EXPECT_TRUE(driver.IsEnabled(kTree));
        EXPECT_EQ(treeBackground(run), window);
        EXPECT_TRUE(driver.IsEnabled(kSearchButton));
        EXPECT_TRUE(driver.IsEnabled(buttons.save));

        // Once the search has ended, the same double click fills hostile.
        doubleClick(run, hostile);
        EXPECT_GT(driver.TreeChildren(kTree, hostile).size(), 1u);

        // The next search walks docs whole.
        search(run, kHeldPattern);
        EXPECT_EQ(hitPaths(run).size(), 4u);
        EXPECT_EQ(driver.Text(kStatus), L"searched file 4");
    }
}

// Two clicks handled one after the other, before the first search's
// worker has run at all: the second finds the search running.
TEST_F(NameSearch, ASecondClickAtOnceStartsNoSecondSearch)
{
    GateOpener opener;
    results_road::Install(Gated(CalvetherEdition()));
    RoadRun run;
    auto& driver = run.driver;
    parse(run, CalvetherEdition());
    TheGate().hold(0);
    driver.Type(kSearchEdit, kHeldPattern);
    const HWND shown = driver.ShownWindow();
    ui::PostInput([=] {
        for (int click = 0; click < 2; ++click)
            SendMessageW(shown, WM_COMMAND, MAKEWPARAM(kSearchButton, BN_CLICKED), 0);
    });
    EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, kPleaseWait);
    ASSERT_TRUE(TheGate().reached(1));
    TheGate().open();
    EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, kFinished);
    driver.WaitForWorkers();
    EXPECT_FALSE(driver.HasOpenRequest());
    EXPECT_EQ(hitPaths(run).size(), 4u);
}

TEST_F(NameSearch, PauseAndResumeHoldTheSearch)
{
    GateOpener opener;
    results_road::Install(Gated(CalvetherEdition()));
    RoadRun run;
    auto& driver = run.driver;
    startHeld(run, CalvetherEdition());
    driver.Press(kCalvetherButtons.pause);
    EXPECT_EQ(driver.Text(kStatus), L"Pause button pressed");
    TheGate().open();
    // The read returns; the paused search stops at its next call into the
    // layer and goes no further.
    ASSERT_TRUE(WaitUntilThreadStops(page(run).searchThread->m_hThread, 30000));
    EXPECT_FALSE(driver.HasOpenRequest());
    EXPECT_FALSE(driver.IsEnabled(kTree));

    driver.Press(kCalvetherButtons.resume);
    EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, kFinished);
    driver.WaitForWorkers();
    EXPECT_EQ(hitPaths(run).size(), 4u);
}

// Closing the program while a paused search holds the records: the page
// goes only once the search has ended, and the search ends without its
// last box.
TEST_F(NameSearch, ClosingEndsAPausedSearchWithoutItsBox)
{
    GateOpener opener;
    results_road::Install(Gated(BrunsoltEdition()));
    RoadRun run;
    auto& driver = run.driver;
    startHeld(run, BrunsoltEdition());
    driver.Press(kBrunsoltButtons.pause);
    TheGate().open();
    driver.Close();
    EXPECT_EQ(driver.AnswerMessageBox(IDYES).text, L"Do you want to Close Application ?");
    EXPECT_EQ(run.session.Result(), -1) << "the quit message ended the image page's loop, no box in its way";
    EXPECT_FALSE(driver.HasOpenRequest());
    EXPECT_EQ(RunningLayerThreads(), 0);
}

// A Stop that came too late for the parse to honour must not cut the
// first search short: here it lands while the parse restores the second
// volume's recycle-bin names, after every loop that tests it.
TEST_F(NameSearch, AStopLeftFromTheParseDoesNotCutASearchShort)
{
    GateOpener opener;
    results_road::Install(Gated(CalvetherEdition()));
    RoadRun run;
    auto& driver = run.driver;
    TheChoice().volume = 1;
    // The parse of the second volume reads 11 times; the last reads a
    // "$I" file.
    TheGate().hold(10);
    results_road::GoToResults(run, fixtures::Path("ntfs-wizard.vhdx"));
    ASSERT_TRUE(TheGate().reached(11));
    driver.Press(kCalvetherButtons.stop);
    TheGate().open();
    EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, L"Scanning process completed.");
    driver.WaitForWorkers();

    // $Extend is the first root-level folder walked.
    search(run, L"quota|readme");
    EXPECT_EQ(hitPaths(run), (std::vector<std::wstring>{L"ROOT\\$Extend\\$Quota", L"ROOT\\readme.txt"}));
}

} // namespace
