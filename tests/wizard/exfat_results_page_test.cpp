// The results page on an MBR disk with an exFAT volume, reached from the
// image page in both programs: the parse and its boxes, the lazy tree and
// its file list, saving folders and a single file, compared with what was
// written to the volume (bytes and modification times), and the
// recycle-bin names.
#include "results_page_steps.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

using namespace res::results_page;
using namespace results_road;
using RoadRun = results_road::Run;

struct EditionCase {
    const EditionProfile& edition;
    const char* image;
    // The boxes the parse ends with, in order.
    std::vector<std::wstring> boxes;
    const wchar_t* doneStatus;
    SaveTexts save;
};

const EditionCase& calvether()
{
    static const EditionCase c{CalvetherEdition(),
                               "exfat-wizard.vhdx",
                               {L"Scanning process completed..."},
                               L"Processing done...",
                               CalvetherFolderSave(L"Saving process done")};
    return c;
}

const EditionCase& brunsolt()
{
    static const EditionCase c{BrunsoltEdition(),
                               "exfat-wizard.vhd",
                               {L"done...", L"Scanning processing done.Select save button to save the data."},
                               L"Scanning processing done.Select save button to save the data.",
                               BrunsoltFolderSave()};
    return c;
}

// exFAT keeps local times as they stand; the fixture wrote them in UTC.
std::wstring timeText(std::time_t moment)
{
    std::tm fields{};
    gmtime_r(&moment, &fields);
    const bool pm = fields.tm_hour >= 13;
    wchar_t text[64];
    std::swprintf(text, 64, L"%02d/%02d/%d  %02d:%02d %ls", fields.tm_mon + 1, fields.tm_mday, fields.tm_year + 1900,
                  pm ? fields.tm_hour - 12 : fields.tm_hour, fields.tm_min, pm ? L"PM" : L"AM");
    return text;
}

class ExFatResultsPage : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(fixtures::Ensure("exfat_wizard_disk.sh").empty()); }

    static fs::path written() { return fixtures::Path("exfat-wizard-files"); }

    // The results page of the exFAT volume, its parse finished and its
    // boxes answered.
    static void parse(RoadRun& run, const EditionCase& c)
    {
        TheChoice().volume = 0;
        TheChoice().mode = kScanModeStandard;
        GoToResults(run, fixtures::Path(c.image));
        for (const std::wstring& expected : c.boxes) {
            const auto box = run.driver.AnswerMessageBox(IDOK);
            EXPECT_EQ(box.text, expected);
            EXPECT_EQ(box.caption, L"Quillmoor");
            EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONINFORMATION));
        }
        run.driver.WaitForWorkers();
        EXPECT_FALSE(run.driver.HasOpenRequest());
        ASSERT_EQ(run.driver.ShownPage(), res::kResultsPage);
    }
};

TEST_F(ExFatResultsPage, FromTheImageToSavedFilesInEitherEdition)
{
    for (const EditionCase* c : {&calvether(), &brunsolt()}) {
        SCOPED_TRACE(c->edition.registryKey);
        Install(c->edition);
        RoadRun run;
        auto& driver = run.driver;
        parse(run, *c);
        EXPECT_EQ(driver.Text(kStatus), c->doneStatus);
        EXPECT_TRUE(driver.IsEnabled(kBack));

        // The root level, a placeholder under each folder with entries.
        const HTREEITEM root = driver.TreeChildren(kTree).at(0);
        EXPECT_TRUE(driver.TreeItem(kTree, root).expanded);
        EXPECT_EQ(ChildTexts(run, root), (std::vector<std::wstring>{L"docs", L"hostile", L"top.txt", L"$RECYCLE.BIN"}));
        const HTREEITEM docs = ItemAt(run, {L"docs"});
        EXPECT_EQ(ChildTexts(run, docs), std::vector<std::wstring>{L"..DUMY.."});

        // A click on its label fills the folder (deleted entries red) and
        // lists its files with their times, sizes and attribute letters.
        driver.ClickTreeItem(kTree, docs);
        EXPECT_EQ(ChildTexts(run, docs),
                  (std::vector<std::wstring>{L"nested", L"report.txt", L"numbers.txt", L"gone.txt"}));
        EXPECT_EQ(driver.TreeItem(kTree, ItemAt(run, {L"docs", L"gone.txt"})).textColor, RGB(255, 0, 0));
        EXPECT_NE(driver.TreeItem(kTree, ItemAt(run, {L"docs", L"report.txt"})).textColor, RGB(255, 0, 0));
        const struct {
            const char* file;
            const wchar_t* size;
        } rows[] = {{"report.txt", L"30 Bytes"}, {"numbers.txt", L"223.53 KB"}, {"gone.txt", L"24 Bytes"}};
        ASSERT_EQ(driver.ListRowCount(kFileList), 3);
        for (int r = 0; r < 3; ++r) {
            SCOPED_TRACE(rows[r].file);
            const auto texts = driver.ListRowTexts(kFileList, r);
            ASSERT_EQ(texts.size(), 6u);
            EXPECT_EQ(texts[0], Utf8ToWide(rows[r].file));
            EXPECT_EQ(texts[2], timeText(StatOf(written() / "docs" / rows[r].file).st_mtime));
            EXPECT_EQ(texts[3], timeText(StatOf(written() / "docs" / rows[r].file).st_mtime));
            EXPECT_EQ(texts[4], rows[r].size);
            EXPECT_EQ(texts[5], L"-A");
        }
        // Expanding a folder with children empties the list.
        driver.ClickTreeItem(kTree, docs, headless::TreePart::Button);
        EXPECT_EQ(driver.ListRowCount(kFileList), 0);
        driver.ClickTreeItem(kTree, ItemAt(run, {L"docs", L"nested"}), headless::TreePart::Button);
        EXPECT_EQ(ChildTexts(run, ItemAt(run, {L"docs", L"nested"})), (std::vector<std::wstring>{L"empty", L"deep.txt"}));

        // Save the folders: every file below them, with its times; hostile
        // names stay inside the chosen folder, made safe and numbered.
        fixtures::TempDir out("exfat-results-save");
        for (const char* folder : {"docs", "hostile"}) {
            const fs::path into = fs::path(out.path()) / folder;
            fs::create_directory(into);
            driver.ClickTreeItem(kTree, ItemAt(run, {Utf8ToWide(folder)}));
            SaveSelected(run, c->save, into, 4);
            ExpectSameFiles(into, written() / folder);
        }
        EXPECT_EQ(TreeOf(out.path()).size(), TreeOf(written()).size() - 1) << "all but top.txt, nothing beside";

        // A folder without children saves nothing: the chooser, then no
        // question.
        driver.ClickTreeItem(kTree, ItemAt(run, {L"docs", L"nested", L"empty"}));
        driver.Press(c->save.button);
        driver.AnswerFolderDialog(Utf8ToWide(out.path()));
        EXPECT_FALSE(driver.HasOpenRequest());

        // The recycle bin's "$R" file shows the name its "$I" file records.
        driver.ClickTreeItem(kTree, ItemAt(run, {L"$RECYCLE.BIN"}));
        EXPECT_EQ(ChildTexts(run, ItemAt(run, {L"$RECYCLE.BIN"})),
                  (std::vector<std::wstring>{L"letter.txt", L"$IABCDEF.txt"}));

        // A double click saves one file into the folder the last Save
        // chose, and says where in a box of the framework's caption.
        const HTREEITEM top = ItemAt(run, {L"top.txt"});
        driver.ClickTreeItem(kTree, top);
        driver.DoubleClickTreeItem(kTree, top);
        const auto box = driver.AnswerMessageBox(IDOK);
        const fs::path one = fs::path(out.path()) / "top.txt";
        EXPECT_EQ(box.text, FormatWideText(kFileDumpedText, one.wstring().c_str()));
        EXPECT_NE(box.caption, L"Quillmoor");
        EXPECT_EQ(box.type, static_cast<UINT>(MB_OK));
        EXPECT_EQ(fixtures::ReadFileBytes(one.string()), fixtures::ReadFileBytes((written() / "top.txt").string()));
        EXPECT_EQ(StatOf(one).st_mtime, StatOf(written() / "top.txt").st_mtime);

        driver.Press(kBack);
        EXPECT_EQ(driver.ShownPage(), kRecoveryModePage);
    }
}

} // namespace
