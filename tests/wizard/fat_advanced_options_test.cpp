// The advanced mode of FAT16 and exFAT volumes formatted over again,
// through the wizard: the advanced-options page searches the volume for
// allocation tables (and cluster heaps), lists them with the cluster sizes
// the file system offers, and the results page rebuilds the tree from the
// first, the old entries no directory reaches any more under "ORPHAN
// ENTRY".
#include "page_chain.h"
#include "results_page_steps.h"

#include "support/fixtures.h"
#include "support/printers.h"

#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace ao = res::advanced_options_page;
namespace rm = res::recovery_mode_page;
namespace rp = res::results_page;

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
     L"FAT_ENTRY:0", {L"2", L"4", L"8", L"16", L"2", L"32", L"64", L"128"}, L"NESTED     "},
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
    driver.Press(res::image_page::kBrowse);
    driver.AnswerFileDialog(Utf8ToWide(fixtures::Path(c.image)));
    driver.Press(res::image_page::kNext);
    driver.Press(res::scan_mode_page::kNext);
    driver.ClickListRow(res::volume_list_page::kList, 0);
    driver.Press(res::volume_list_page::kNext);
    driver.Press(rm::kAdvanced);
    driver.Press(rm::kNext);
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
    std::vector<std::wstring> rootLevel;
    for (HTREEITEM child : driver.TreeChildren(rp::kTree, driver.TreeChildren(rp::kTree).at(0)))
        rootLevel.push_back(driver.TreeItem(rp::kTree, child).text);
    ASSERT_NE(std::find(rootLevel.begin(), rootLevel.end(), L"ORPHAN ENTRY"), rootLevel.end())
        << ::testing::PrintToString(rootLevel);
    const HTREEITEM orphans = driver.TreeItemAt(rp::kTree, {L"ROOT", L"ORPHAN ENTRY"});
    // Its children come when it is expanded.
    driver.ClickTreeItem(rp::kTree, orphans, headless::TreePart::Button);
    driver.WaitForWorkers();
    std::vector<std::wstring> orphanNames;
    for (HTREEITEM child : driver.TreeChildren(rp::kTree, orphans))
        orphanNames.push_back(driver.TreeItem(rp::kTree, child).text);
    EXPECT_NE(std::find(orphanNames.begin(), orphanNames.end(), c.oldFolder), orphanNames.end())
        << ::testing::PrintToString(orphanNames);
}

INSTANTIATE_TEST_SUITE_P(Formatted, FatAdvancedOptionsTest, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return param.index == 0 ? "Fat16" : "ExFat"; });

} // namespace
