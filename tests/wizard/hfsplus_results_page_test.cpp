// The results page on an MBR disk holding an HFS+ volume of the tests'
// builder (found by the advance scan), reached from the image page in both
// programs and both modes: the parse's end, the root level, the name
// search, the lazy tree and its file list of files alone, saving folders and a single file,
// compared with what the builder wrote (bytes, names, dates); and the end
// of a parse that cannot read the volume.
#include "results_page_steps.h"

#include "support/hfsplus_fixture_volumes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using namespace res::results_page;
using namespace results_road;
using RoadRun = results_road::Run;

constexpr const wchar_t* kBrunsoltDone = L"Scanning processing done.Select save button to save the data.";

struct EditionCase {
    const EditionProfile& edition;
    const char* image;
    // The box the parse ends with; nullptr: none.
    const wchar_t* box;
    const wchar_t* doneStatus;
    const wchar_t* abortedStatus;
    SaveTexts save;
};

const EditionCase& calvether()
{
    static const EditionCase c{CalvetherEdition(),
                               "hfsplus-wizard.vhdx",
                               nullptr,
                               L"Scanning process Done.",
                               L"Scanning process Aborted....",
                               CalvetherFolderSave(L"Saving process done")};
    return c;
}

const EditionCase& brunsolt()
{
    static const EditionCase c{BrunsoltEdition(),
                               "hfsplus-wizard.vhd",
                               kBrunsoltDone,
                               kBrunsoltDone,
                               L"Running process Aborted....",
                               BrunsoltFolderSave()};
    return c;
}

// What the builder put on the disk's volume.
const hfsplus_fixture::Volume& written()
{
    static const hfsplus_fixture::Volume volume = hfsplus_fixture::Build("tree");
    return volume;
}

std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::time_t unixTime(std::uint32_t hfsDate) { return std::int64_t{hfsDate} - hfsplus_image::kUnixEpochIn1904; }

// A saved file holds the entry's data and carries its attribute-
// modification date as its write time.
void expectSavedAs(const fs::path& saved, const hfsplus_fixture::Entry& e)
{
    SCOPED_TRACE(e.path);
    ASSERT_TRUE(fs::is_regular_file(saved)) << saved;
    EXPECT_EQ(StatOf(saved).st_mtime, unixTime(e.dates.attributeModify));
    EXPECT_EQ(fixtures::ReadFileBytes(saved.string()), e.data);
}

class HfsPlusResultsPage : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(fixtures::Ensure("hfsplus_images.sh", {HFSPLUS_FIXTURE_TOOL}).empty()); }

    // The results page of the HFS+ volume in `mode`, its parse finished.
    static void parse(RoadRun& run, const EditionCase& c, ScanMode mode)
    {
        TheChoice().advanceScan = true;
        TheChoice().volumeFileSystem = L"HFS+";
        TheChoice().mode = mode;
        GoToResults(run, fixtures::Path(c.image));
        if (c.box != nullptr) {
            const auto box = run.driver.AnswerMessageBox(IDOK);
            EXPECT_EQ(box.text, c.box);
            EXPECT_EQ(box.caption, L"Quillmoor");
        }
        run.driver.WaitForWorkers();
        EXPECT_FALSE(run.driver.HasOpenRequest());
        ASSERT_EQ(run.driver.ShownPage(), res::kResultsPage);
        EXPECT_EQ(run.driver.Text(kStatus), c.doneStatus);
        EXPECT_TRUE(run.driver.IsEnabled(kBack));
    }
};

TEST_F(HfsPlusResultsPage, StandardModeFromTheImageToSavedFilesInEitherEdition)
{
    for (const EditionCase* c : {&calvether(), &brunsolt()}) {
        SCOPED_TRACE(c->edition.registryKey);
        Install(c->edition);
        RoadRun run;
        auto& driver = run.driver;
        parse(run, *c, kScanModeStandard);

        // The root folder's children in CNID order, the file left in a
        // free catalog node among them; a placeholder under each folder.
        const HTREEITEM root = driver.TreeChildren(kTree).at(0);
        EXPECT_EQ(driver.TreeItem(kTree, root).text, L"ROOT");
        EXPECT_TRUE(driver.TreeItem(kTree, root).expanded);
        EXPECT_EQ(ChildTexts(run, root),
                  (std::vector<std::wstring>{L"docs", L"unicode", L"top.txt", L"removed.txt"}));
        const HTREEITEM docs = ItemAt(run, {L"docs"});
        EXPECT_EQ(ChildTexts(run, docs), std::vector<std::wstring>{L"..DUMY.."});

        // The name search walks the records below folders never expanded.
        driver.Type(kSearchEdit, L"^deep|smile");
        driver.Press(kSearchButton);
        EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, L"Searching Finished");
        driver.WaitForWorkers();
        ASSERT_EQ(driver.ListRowCount(kFileList), 2);
        EXPECT_EQ(driver.ListRowTexts(kFileList, 0).at(0), L"ROOT\\docs\\nested\\deep.txt");
        EXPECT_EQ(driver.ListRowTexts(kFileList, 1).at(0),
                  L"ROOT\\unicode\\" + Utf8ToWide("\xF0\x9F\x98\x80 smile.txt"));
        EXPECT_EQ(ChildTexts(run, docs), std::vector<std::wstring>{L"..DUMY.."});

        // A click on its label fills the folder, highest CNID first, and
        // lists its files alone with their dates, sizes and permissions.
        driver.ClickTreeItem(kTree, docs);
        EXPECT_EQ(ChildTexts(run, docs), (std::vector<std::wstring>{L"zero.txt", L"one-block.bin", L"five-thousand.bin",
                                                                    L"nested", L"numbers.txt", L"report.txt"}));
        ASSERT_EQ(driver.ListRowCount(kFileList), 5);
        std::map<std::wstring, std::vector<std::wstring>> rows;
        for (int r = 0; r < 5; ++r) {
            const auto texts = driver.ListRowTexts(kFileList, r);
            ASSERT_EQ(texts.size(), 6u);
            rows[texts[0]] = texts;
        }
        EXPECT_EQ(rows.count(L"nested"), 0u);
        const hfsplus_fixture::Entry* numbers = nullptr;
        for (const hfsplus_fixture::Entry& e : written().entries) {
            if (e.path == "docs/numbers.txt")
                numbers = &e;
        }
        ASSERT_NE(numbers, nullptr);
        const auto& row = rows.at(L"numbers.txt");
        EXPECT_EQ(row[1], LocalTimeText(unixTime(numbers->dates.create)));
        EXPECT_EQ(row[2], LocalTimeText(unixTime(numbers->dates.access)));
        EXPECT_EQ(row[3], LocalTimeText(unixTime(numbers->dates.contentModify)));
        EXPECT_EQ(row[4], L"223.53 KB");
        EXPECT_EQ(row[5], L"-Owner:W-Owner:R-OR-GR");
        EXPECT_EQ(rows.at(L"zero.txt")[4], L"0 Bytes");

        // Expanding a folder with children empties the list.
        driver.ClickTreeItem(kTree, docs, headless::TreePart::Button);
        EXPECT_EQ(driver.ListRowCount(kFileList), 0);

        // Save docs: every file below it counted, each with data written
        // with its date; the empty file is counted, not written, and not
        // reported as lost.
        fixtures::TempDir out("hfsplus-results-save");
        const fs::path docsOut = fs::path(out.path()) / "docs";
        fs::create_directory(docsOut);
        driver.ClickTreeItem(kTree, docs);
        SaveSelected(run, c->save, docsOut, 6);
        std::size_t expected = 0;
        for (const hfsplus_fixture::Entry& e : written().entries) {
            if (e.path.rfind("docs/", 0) != 0)
                continue;
            const fs::path saved = docsOut / e.path.substr(5);
            if (e.folder) {
                EXPECT_TRUE(fs::is_directory(saved)) << e.path;
            } else if (e.data.empty()) {
                EXPECT_FALSE(fs::exists(saved)) << e.path;
                continue;
            } else {
                expectSavedAs(saved, e);
            }
            ++expected;
        }
        EXPECT_EQ(TreeOf(docsOut).size(), expected);

        // Unicode names (a surrogate pair, 255 characters) are the files'
        // names.
        const fs::path unicodeOut = fs::path(out.path()) / "unicode";
        fs::create_directory(unicodeOut);
        driver.ClickTreeItem(kTree, ItemAt(run, {L"unicode"}));
        SaveSelected(run, c->save, unicodeOut, 4);
        std::size_t unicodeFiles = 0;
        for (const hfsplus_fixture::Entry& e : written().entries) {
            if (e.path.rfind("unicode/", 0) == 0) {
                expectSavedAs(unicodeOut / baseName(e.path), e);
                ++unicodeFiles;
            }
        }
        EXPECT_EQ(TreeOf(unicodeOut).size(), unicodeFiles);

        // A double click on a file saves it into the folder the last Save
        // chose and says where.
        const HTREEITEM top = ItemAt(run, {L"top.txt"});
        driver.ClickTreeItem(kTree, top);
        driver.DoubleClickTreeItem(kTree, top);
        const auto dumped = driver.AnswerMessageBox(IDOK);
        EXPECT_EQ(dumped.text, FormatWideText(kFileDumpedText, (unicodeOut / "top.txt").wstring().c_str()));
        EXPECT_EQ(dumped.caption, L"Quillmoor");
        EXPECT_EQ(dumped.type, static_cast<UINT>(MB_ICONINFORMATION));
        for (const hfsplus_fixture::Entry& e : written().entries) {
            if (e.path == "top.txt") {
                expectSavedAs(unicodeOut / "top.txt", e);
            }
        }
        // A file without data makes no file, and the message still names
        // the path it was given.
        const HTREEITEM zero = ItemAt(run, {L"docs", L"zero.txt"});
        driver.ClickTreeItem(kTree, zero);
        driver.DoubleClickTreeItem(kTree, zero);
        const auto empty = driver.AnswerMessageBox(IDOK);
        EXPECT_EQ(empty.text, FormatWideText(kFileDumpedText, (unicodeOut / "zero.txt").wstring().c_str()));
        EXPECT_FALSE(fs::exists(unicodeOut / "zero.txt"));
        // A save that cannot write the file (a folder in the way) says so,
        // with the path, instead of claiming it was dumped.
        fs::create_directory(unicodeOut / "report.txt");
        const HTREEITEM report = ItemAt(run, {L"docs", L"report.txt"});
        driver.ClickTreeItem(kTree, report);
        driver.DoubleClickTreeItem(kTree, report);
        const auto failed = driver.AnswerMessageBox(IDOK);
        EXPECT_EQ(failed.text, FormatWideText(kFileNotWrittenText, (unicodeOut / "report.txt").wstring().c_str()));
        EXPECT_EQ(failed.caption, L"Quillmoor");

        driver.Press(kBack);
        EXPECT_EQ(driver.ShownPage(), kRecoveryModePage);
    }
}

// The deep mode rebuilds the tree from the catalog's leaves: every folder
// under ORPHAN_ENTRY, every file under the folder before it in CNID order;
// saving ORPHAN_ENTRY writes every file that has data once.
TEST_F(HfsPlusResultsPage, DeepModeSavesEveryFileBelowOrphanEntryInEitherEdition)
{
    for (const EditionCase* c : {&calvether(), &brunsolt()}) {
        SCOPED_TRACE(c->edition.registryKey);
        Install(c->edition);
        RoadRun run;
        auto& driver = run.driver;
        parse(run, *c, kScanModeDeep);

        const HTREEITEM root = driver.TreeChildren(kTree).at(0);
        EXPECT_EQ(ChildTexts(run, root), (std::vector<std::wstring>{L"top.txt", L"removed.txt", L"ORPHAN_ENTRY"}));
        const HTREEITEM orphans = ItemAt(run, {L"ORPHAN_ENTRY"});
        driver.ClickTreeItem(kTree, orphans);
        EXPECT_EQ(ChildTexts(run, orphans),
                  (std::vector<std::wstring>{L"unicode", L"empty", L"nested", L"docs", L"Fixture"}));
        // Folders only: nothing to list.
        EXPECT_EQ(driver.ListRowCount(kFileList), 0);

        std::size_t files = 0;
        std::map<std::string, const hfsplus_fixture::Entry*> withData;
        for (const hfsplus_fixture::Entry& e : written().entries) {
            if (e.folder)
                continue;
            ++files;
            if (!e.data.empty())
                withData[baseName(e.path)] = &e;
        }
        fixtures::TempDir out("hfsplus-results-deep");
        SaveSelected(run, c->save, out.path(), static_cast<INT64>(files));
        std::map<std::string, fs::path> saved;
        for (const auto& item : fs::recursive_directory_iterator(out.path())) {
            if (item.is_regular_file()) {
                EXPECT_TRUE(saved.emplace(item.path().filename().string(), item.path()).second) << item.path();
            }
        }
        ASSERT_EQ(saved.size(), withData.size());
        for (const auto& [name, entry] : withData) {
            ASSERT_EQ(saved.count(name), 1u) << name;
            expectSavedAs(saved.at(name), *entry);
        }
    }
}

// A volume that is not HFS+ under the HFS+ text: the parse ends at once
// with its aborted status, no box, Back enabled and nothing below ROOT.
TEST_F(HfsPlusResultsPage, AVolumeWithoutAnHfsPlusHeaderEndsAborted)
{
    ASSERT_FALSE(fixtures::Ensure("ntfs_images.sh").empty());
    for (const EditionCase* c : {&calvether(), &brunsolt()}) {
        SCOPED_TRACE(c->edition.registryKey);
        Install(c->edition);
        TheChoice().edit = [](VolumeInfo& volume) { volume.fileSystem = L"HFS+"; };
        RoadRun run;
        GoToResults(run,
                    fixtures::Path(c->edition.edition == Edition::Brunsolt ? "ntfs-wizard.vhd" : "ntfs-wizard.vhdx"));
        run.driver.WaitForWorkers();
        EXPECT_FALSE(run.driver.HasOpenRequest());
        EXPECT_EQ(run.driver.Text(kStatus), c->abortedStatus);
        EXPECT_TRUE(run.driver.IsEnabled(kBack));
        const auto top = run.driver.TreeChildren(kTree);
        ASSERT_EQ(top.size(), 1u);
        EXPECT_TRUE(run.driver.TreeChildren(kTree, top[0]).empty());
    }
}

} // namespace
