// The results page on an NTFS volume whose folder "docs" holds a document
// saved the common way (a temporary file written, the original deleted,
// the temporary renamed): the deleted old "report.docx" lies before the
// live one. Both the page's Save of the folder and a double click on
// either file give the live version the plain name and number the old
// one, whatever the order of the clicks.
#include "results_page_steps.h"

#include <gtest/gtest.h>

namespace {

using namespace res::results_page;
using namespace results_road;
using RoadRun = results_road::Run;

std::vector<std::uint8_t> written(const std::string& path)
{
    return fixtures::ReadFileBytes(fixtures::Path("saved-names-ntfs-expected/" + path));
}

class SavedNamesPage : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(fixtures::Ensure("saved_names_images.sh").empty()); }

    static void parse(RoadRun& run)
    {
        TheChoice().volume = 0;
        TheChoice().mode = kScanModeStandard;
        GoToResults(run, fixtures::Path("saved-names-ntfs-disk.vhdx"));
        run.driver.AnswerMessageBox(IDOK);
        run.driver.WaitForWorkers();
        ASSERT_EQ(run.driver.ShownPage(), res::kResultsPage);
    }

    // The two "report.docx" items of docs, in the tree's order.
    static std::vector<HTREEITEM> reports(RoadRun& run)
    {
        std::vector<HTREEITEM> found;
        for (HTREEITEM child : run.driver.TreeChildren(kTree, ItemAt(run, {L"docs"}))) {
            if (run.driver.TreeItem(kTree, child).text == L"report.docx")
                found.push_back(child);
        }
        return found;
    }
};

TEST_F(SavedNamesPage, TheLiveDocumentKeepsItsNameInAFolderSaveAndADoubleClick)
{
    Install(CalvetherEdition());
    const SaveTexts saveTexts = CalvetherFolderSave(L"Saving process done.");
    for (const bool liveFirst : {false, true}) {
        SCOPED_TRACE(liveFirst ? "the live file double-clicked first" : "the deleted file double-clicked first");
        RoadRun run;
        parse(run);
        auto& driver = run.driver;
        // Opened on its button, then selected for the Save.
        driver.ClickTreeItem(kTree, ItemAt(run, {L"docs"}), headless::TreePart::Button);
        driver.ClickTreeItem(kTree, ItemAt(run, {L"docs"}));
        std::vector<HTREEITEM> items = reports(run);
        ASSERT_EQ(items.size(), 2u);

        fixtures::TempDir folder("saved-names-page");
        SaveSelected(run, saveTexts, folder.path(), 2);
        const std::map<std::string, bool> both = {{"report.docx", false}, {"report (1).docx", false}};
        EXPECT_EQ(TreeOf(folder.path()), both);
        EXPECT_EQ(fixtures::ReadFileBytes(folder / "report.docx"), written("docs/report.docx"));
        EXPECT_EQ(fixtures::ReadFileBytes(folder / "report (1).docx"), written("docs/report (1).docx"));

        // The double clicks write into the folder the Save chose: emptied,
        // each file comes back under the same name.
        fs::remove(fs::path(folder.path()) / "report.docx");
        fs::remove(fs::path(folder.path()) / "report (1).docx");
        // The tree lists the deleted one first.
        if (liveFirst)
            std::swap(items[0], items[1]);
        for (const HTREEITEM item : items) {
            driver.ClickTreeItem(kTree, item);
            driver.DoubleClickTreeItem(kTree, item);
            EXPECT_FALSE(driver.HasOpenRequest());
        }
        EXPECT_EQ(TreeOf(folder.path()), both);
        EXPECT_EQ(fixtures::ReadFileBytes(folder / "report.docx"), written("docs/report.docx"));
        EXPECT_EQ(fixtures::ReadFileBytes(folder / "report (1).docx"), written("docs/report (1).docx"));
    }
}

} // namespace
