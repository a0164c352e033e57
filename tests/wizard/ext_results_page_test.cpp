// The results page on an MBR disk holding an ext4 volume, reached from the
// image page in both programs: the parse and its completion, the root
// level (the root's own "." folder, no FIFO, socket, device or deleted
// name), the lazy tree and its file list, saving a folder and a single
// file, compared with what debugfs dumps and states (bytes and times).
#include "results_page_steps.h"

#include "support/debugfs_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

namespace {

using namespace res::results_page;
using namespace results_road;
using RoadRun = results_road::Run;

struct EditionCase {
    const EditionProfile& edition;
    const char* image;
    const wchar_t* completion;
    const wchar_t* doneStatus;
    SaveTexts save;
};

const EditionCase& calvether()
{
    static const EditionCase c{CalvetherEdition(),
                               "ext4-disk.vhdx",
                               L"Scanning process completed..",
                               L"Processing done...",
                               CalvetherFolderSave(L"Saving process done")};
    return c;
}

const EditionCase& brunsolt()
{
    static const EditionCase c{BrunsoltEdition(),
                               "ext4-disk.vhd",
                               L"Scanning processing done.Select save button to save the data.",
                               L"Scanning processing done.Select save button to save the data.",
                               BrunsoltFolderSave()};
    return c;
}

std::string volumeImage() { return fixtures::Path("ext4-volume.raw"); }

// The saved file holds what debugfs dumps of the inode and carries its
// modification time.
void expectSavedAsDebugfs(const fs::path& saved, std::uint64_t inode)
{
    SCOPED_TRACE(saved.string());
    fixtures::TempDir dumps("ext-wizard-dump");
    const auto facts = debugfs::Stat(volumeImage(), {inode});
    const auto dumped = debugfs::Dump(volumeImage(), {inode}, dumps.path());
    ASSERT_EQ(dumped.size(), 1u);
    const struct stat info = StatOf(saved);
    EXPECT_EQ(info.st_mtim.tv_sec, facts.at(inode).modified.seconds);
    EXPECT_EQ(info.st_mtim.tv_nsec, facts.at(inode).modified.nanoseconds);
    EXPECT_EQ(fixtures::ReadFileBytes(saved.string()), fixtures::ReadFileBytes(dumped.at(inode)));
}

std::uint64_t inodeOf(const char* path)
{
    const std::string out =
        fixtures::CommandOutput("PATH=$PATH:/usr/sbin:/sbin debugfs -R 'stat " + std::string(path) + "' " +
                                fixtures::ShellQuoted(volumeImage()) + " 2>/dev/null | head -1");
    // "Inode: 22   Type: regular ..."
    return out.rfind("Inode: ", 0) == 0 ? std::stoull(out.substr(7)) : 0;
}

class ExtResultsPage : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(fixtures::Ensure("ext_images.sh").empty()); }
};

TEST_F(ExtResultsPage, FromTheImageToSavedFilesInEitherEdition)
{
    for (const EditionCase* c : {&calvether(), &brunsolt()}) {
        SCOPED_TRACE(c->edition.registryKey);
        results_road::Install(c->edition);
        RoadRun run;
        auto& driver = run.driver;
        TheChoice().volume = 0;
        TheChoice().mode = kScanModeStandard;
        results_road::GoToResults(run, fixtures::Path(c->image));
        // The status reads its final text before the box.
        const auto box = driver.AnswerMessageBox(IDOK);
        EXPECT_EQ(box.text, c->completion);
        EXPECT_EQ(box.caption, L"Quillmoor");
        driver.WaitForWorkers();
        ASSERT_EQ(driver.ShownPage(), res::kResultsPage);
        EXPECT_EQ(driver.Text(kStatus), c->doneStatus);
        EXPECT_TRUE(driver.IsEnabled(kBack));

        // The root level: folders with a placeholder, files, the root's
        // own "." as an empty folder; no FIFO, socket, device or deleted
        // name.
        const HTREEITEM root = driver.TreeChildren(kTree).at(0);
        EXPECT_EQ(driver.TreeItem(kTree, root).text, L"ROOT");
        EXPECT_TRUE(driver.TreeItem(kTree, root).expanded);
        const auto top = ChildTexts(run, root);
        for (const wchar_t* name : {L".", L"docs", L"dirB", L"many", L"small.txt", L"link-fast", L"times.txt"})
            EXPECT_NE(std::find(top.begin(), top.end(), name), top.end()) << WideToUtf8(name);
        for (const wchar_t* name : {L"fifo", L"sock", L"cdev", L"bdev", L"doomed.txt"})
            EXPECT_EQ(std::find(top.begin(), top.end(), name), top.end()) << WideToUtf8(name);
        EXPECT_TRUE(ChildTexts(run, ItemAt(run, {L"."})).empty());
        const HTREEITEM docs = ItemAt(run, {L"docs"});
        EXPECT_EQ(ChildTexts(run, docs), std::vector<std::wstring>{L"..DUMY.."});

        // A click on its label fills the folder and lists its file with
        // its times, size and permission letters.
        driver.ClickTreeItem(kTree, docs);
        EXPECT_EQ(ChildTexts(run, docs), (std::vector<std::wstring>{L"report.bin", L"nested"}));
        ASSERT_EQ(driver.ListRowCount(kFileList), 1);
        const auto row = driver.ListRowTexts(kFileList, 0);
        ASSERT_EQ(row.size(), 6u);
        EXPECT_EQ(row[0], L"report.bin");
        const std::uint64_t report = inodeOf("/docs/report.bin");
        const auto facts = debugfs::Stat(volumeImage(), {report});
        EXPECT_EQ(row[1], LocalTimeText(facts.at(report).changed.seconds));
        EXPECT_EQ(row[3], LocalTimeText(facts.at(report).modified.seconds));
        EXPECT_EQ(row[4], L"19.53 KB");
        EXPECT_EQ(row[5], L"-OR-GR-UW-UR");

        // Save the folder: every file below it.
        fixtures::TempDir out("ext-results");
        const fs::path docsOut = fs::path(out.path()) / "docs";
        fs::create_directory(docsOut);
        SaveSelected(run, c->save, docsOut, 2);
        expectSavedAsDebugfs(docsOut / "report.bin", report);
        expectSavedAsDebugfs(docsOut / "nested" / "deeper" / "leaf.txt", inodeOf("/docs/nested/deeper/leaf.txt"));

        // A double click on a file saves it into the chosen folder and says
        // where; its modification time is the inode's, fraction included.
        const HTREEITEM times = ItemAt(run, {L"times.txt"});
        driver.ClickTreeItem(kTree, times);
        driver.DoubleClickTreeItem(kTree, times);
        const auto dumped = driver.AnswerMessageBox(IDOK);
        EXPECT_EQ(dumped.text, L"file is dumped in path  :  " + docsOut.wstring() + L"/times.txt   ");
        EXPECT_EQ(dumped.caption, L"Quillmoor");
        EXPECT_EQ(dumped.type, static_cast<UINT>(MB_ICONINFORMATION));
        expectSavedAsDebugfs(docsOut / "times.txt", inodeOf("/times.txt"));

        driver.Press(kBack);
        EXPECT_EQ(driver.ShownPage(), results_road::kRecoveryModePage);
    }
}

} // namespace
