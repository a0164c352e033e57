// The advanced mode through the wizard, in both programs: from the image
// page over the recovery-mode page's Advanced to the advanced-options page,
// whose worker searches an NTFS volume (its boot sector no longer locating
// its MFT) for MFTs, and on to the results page, which parses from the
// chosen candidate with that page's parser. The disk holds the MFT and
// twelve copies of its first records; only the MFT and the tenth copy
// (candidate 10) lead to the tree. A second disk holds a volume of 16 KiB
// clusters without its boot sectors, read whichever cluster value is
// chosen.
#include "advanced_options_steps.h"
#include "held_candidate_search.h"
#include "page_chain.h"
#include "results_page_steps.h"

#include "support/fixtures.h"
#include "support/printers.h"

#include "filesystems/dispatch/ntfs_volume_parser.h"
#include "platform/win32/text_encoding.h"
#include "wizard/advance_options.h"

#include <gtest/gtest.h>


namespace {

namespace ao = res::advanced_options_page;
namespace rm = res::recovery_mode_page;
namespace rp = res::results_page;
namespace fs = std::filesystem;

const wchar_t* const kCountBox =
    L"Number of MFT-ENTRY found = %d . Please select the choice from combo box and click Parse button to proceed.";
const std::vector<std::wstring> kClusterItems = {L"8", L"4", L"2", L"16", L"32", L"64"};

struct EditionCase {
    const EditionProfile& edition;
    const char* image;
    const wchar_t* completion;
    rp::WorkButtons buttons;
};

const EditionCase kEditions[] = {
    {CalvetherEdition(), "ntfs-candidates.vhdx", L"Scanning process completed.", rp::kCalvetherButtons},
    {BrunsoltEdition(), "ntfs-candidates.vhd", L"Scanning processing done.Select save button to save the data.",
     rp::kBrunsoltButtons},
};

void PrintTo(const EditionCase& c, std::ostream* os) { *os << c.image; }

// The worker held at its first progress message after it found a
// candidate: the next chunk of the volume is not read yet.
CDialog* NewHeldPage(held_search::Hold& hold)
{
    return new held_search::HeldAdvancedOptions(hold, [](VolumeParser& parser) {
        auto* ntfsParser = dynamic_cast<NtfsVolumeParser*>(&parser);
        return ntfsParser != nullptr && !ntfsParser->Parser().candidates.empty();
    });
}

class AdvancedOptionsPageTest : public ::testing::TestWithParam<EditionCase> {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(fixtures::Ensure("ntfs_candidates_disk.sh").empty());
        // The program's own results page after the advanced-options page.
        results_road::Install(GetParam().edition);
    }

    // The results page's parse from the candidate chosen, and its tree's
    // root level. A parse that lists nothing says so before its completion.
    static std::vector<std::wstring> ParsedRootLevel(headless::Driver& driver, bool listsNothing = false)
    {
        driver.Press(ao::kNext);
        if (listsNothing) {
            EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, L"Folders not listed whole: 1\nROOT");
        }
        EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, GetParam().completion);
        driver.WaitForWorkers();
        EXPECT_EQ(driver.ShownPage(), res::kResultsPage);
        std::vector<std::wstring> texts;
        for (HTREEITEM child : driver.TreeChildren(rp::kTree, driver.TreeChildren(rp::kTree).at(0)))
            texts.push_back(driver.TreeItem(rp::kTree, child).text);
        return texts;
    }

    static void ExpectSearchEnded(headless::Driver& driver)
    {
        advanced_options::ExpectSearchEnded(driver, L"Parsing done.Click next to continue.", kClusterItems);
    }
};

bool HasTopLevelFiles(const std::vector<std::wstring>& rootLevel)
{
    return std::find(rootLevel.begin(), rootLevel.end(), L"top.txt") != rootLevel.end() &&
           std::find(rootLevel.begin(), rootLevel.end(), L"docs") != rootLevel.end();
}

// More than ten candidates: the list is sorted by text, and the entry
// chosen names the candidate parsed, wherever it is listed.
TEST_P(AdvancedOptionsPageTest, TheCandidateChosenByNameIsTheOneParsed)
{
    page_chain::ChainRun run;
    auto& driver = run.driver;
    advanced_options::GoToAdvancedOptions(driver, GetParam().image, L"20");
    ASSERT_EQ(driver.ShownPage(), res::kAdvancedOptionsPage);
    const auto box = driver.AnswerMessageBox(IDOK);
    EXPECT_EQ(box.text, FormatWideText(kCountBox, 13));
    EXPECT_EQ(box.caption, L"Quillmoor");
    driver.WaitForWorkers();
    ExpectSearchEnded(driver);
    EXPECT_EQ(driver.Items(ao::kCandidateCombo),
              (std::vector<std::wstring>{L"MFT_ENTRY:0", L"MFT_ENTRY:1", L"MFT_ENTRY:10", L"MFT_ENTRY:11",
                                         L"MFT_ENTRY:12", L"MFT_ENTRY:2", L"MFT_ENTRY:3", L"MFT_ENTRY:4",
                                         L"MFT_ENTRY:5", L"MFT_ENTRY:6", L"MFT_ENTRY:7", L"MFT_ENTRY:8",
                                         L"MFT_ENTRY:9"}));
    EXPECT_EQ(driver.Text(ao::kCandidateCombo), L"MFT_ENTRY:0");

    // Candidate 10, listed third: the copy that leads to the MFT.
    driver.Choose(ao::kCandidateCombo, L"MFT_ENTRY:10");
    const std::vector<std::wstring> fromTen = ParsedRootLevel(driver);
    EXPECT_TRUE(HasTopLevelFiles(fromTen)) << ::testing::PrintToString(fromTen);
    // The folder saved from it holds what was written.
    fixtures::TempDir out("advanced-save");
    driver.ClickTreeItem(rp::kTree, driver.TreeItemAt(rp::kTree, {L"ROOT", L"docs"}));
    driver.Press(GetParam().buttons.save);
    driver.AnswerFolderDialog(Utf8ToWide(out.path()));
    EXPECT_EQ(driver.AnswerMessageBox(IDYES).text.find(L"2 .") != std::wstring::npos, true);
    driver.AnswerMessageBox(IDOK);
    results_road::ExpectSameFiles(out.path(), fs::path(fixtures::Path("ntfs-candidates-files")) / "docs");

    // Back keeps the lists; candidate 2, listed where a choice by
    // position would have found candidate 10, is a copy without runs: no
    // tree from it, and the page says so.
    driver.Press(rp::kBack);
    ASSERT_EQ(driver.ShownPage(), res::kAdvancedOptionsPage);
    EXPECT_EQ(driver.Text(ao::kCandidateCombo), L"MFT_ENTRY:10");
    driver.Choose(ao::kCandidateCombo, L"MFT_ENTRY:2");
    EXPECT_TRUE(ParsedRootLevel(driver, true).empty());
    driver.Press(rp::kBack);
    driver.Choose(ao::kCandidateCombo, L"MFT_ENTRY:0");
    EXPECT_TRUE(HasTopLevelFiles(ParsedRootLevel(driver)));
    driver.Press(rp::kBack);

    // Back to the recovery-mode page: the advanced-options page goes.
    const HWND optionsPage = driver.ShownWindow();
    driver.Press(ao::kBack);
    EXPECT_EQ(driver.ShownPage(), res::kRecoveryModePage);
    EXPECT_FALSE(IsWindow(optionsPage));
}

// Stop during the search: the worker held after the chunk that held the
// MFT, before the copies are read. Next and Back wait for the worker's
// end; the candidates found so far are listed, and Next parses from them.
TEST_P(AdvancedOptionsPageTest, StopListsTheCandidatesFoundSoFar)
{
    page_chain::ChainRun run;
    held_search::Hold hold;
    run.chain.newAdvancedOptionsPage = [&hold] { return NewHeldPage(hold); };
    auto& driver = run.driver;
    advanced_options::GoToAdvancedOptions(driver, GetParam().image, L"20");
    const HANDLE worker = hold.WaitForHeld();
    ASSERT_EQ(driver.ShownPage(), res::kAdvancedOptionsPage);
    advanced_options::ExpectSearchRunning(driver);
    // Next pressed while the search runs does nothing.
    ui::RunOnUiThread([&] { SendMessageW(driver.ShownWindow(), WM_COMMAND, MAKEWPARAM(ao::kNext, BN_CLICKED), 0); });
    EXPECT_EQ(driver.ShownPage(), res::kAdvancedOptionsPage);

    // Paused as well; Stop wakes the worker from both holds and it ends at
    // its next slot.
    driver.Press(ao::kPause);
    EXPECT_EQ(driver.Text(ao::kStatus), L"Pause button pressed");
    driver.Press(ao::kStop);
    const auto box = driver.NextMessageBox();
    EXPECT_EQ(box.text, FormatWideText(kCountBox, 1));
    // Until the worker has shown its box and ended, Next and Back wait.
    EXPECT_FALSE(driver.IsEnabled(ao::kNext));
    EXPECT_FALSE(driver.IsEnabled(ao::kBack));
    driver.AnswerMessageBox(IDOK);
    driver.WaitForWorkers();
    EXPECT_EQ(WaitForSingleObject(worker, 0), WAIT_OBJECT_0);
    ExpectSearchEnded(driver);
    EXPECT_EQ(driver.Items(ao::kCandidateCombo), std::vector<std::wstring>{L"MFT_ENTRY:0"});
    EXPECT_TRUE(HasTopLevelFiles(ParsedRootLevel(driver)));
}

INSTANTIATE_TEST_SUITE_P(Editions, AdvancedOptionsPageTest, ::testing::ValuesIn(kEditions),
                         [](const auto& param) { return param.param.edition.edition == Edition::Brunsolt ? "Brunsolt" : "Calvether"; });

// A volume of 16 KiB clusters (a size the page's list lacks) whose boot
// sector and its backup are gone: whichever cluster value is chosen, the
// $MFT record found settles the size by its own runs, so the tree and the
// saved bytes are the volume's; a value that differs is named in a box
// before the completion.
TEST(AdvancedOptionsClusterSize, TheMftRecordSettlesItAndAChoiceThatDiffersIsNamed)
{
    ASSERT_FALSE(fixtures::Ensure("ntfs_bootless_disk.sh").empty());
    results_road::Install(CalvetherEdition());
    page_chain::ChainRun run;
    auto& driver = run.driver;
    advanced_options::GoToAdvancedOptions(driver, "ntfs-bootless.vhdx");
    ASSERT_EQ(driver.ShownPage(), res::kAdvancedOptionsPage);
    // The MFT and its mirror, a whole cluster of records.
    EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, FormatWideText(kCountBox, 2));
    driver.WaitForWorkers();
    advanced_options::ExpectSearchEnded(driver, L"Parsing done.Click next to continue.", kClusterItems);

    const struct {
        const wchar_t* value;
        const wchar_t* note;
    } choices[] = {
        // The page's default.
        {L"8", L"The MFT chosen lies where its own record says only with 16384-byte clusters: the volume was read "
               L"with them, not with the 4096-byte clusters chosen."},
        {L"32", nullptr},
    };
    for (const auto& choice : choices) {
        SCOPED_TRACE(WideToUtf8(choice.value));
        driver.Choose(ao::kClusterCombo, choice.value);
        driver.Press(ao::kNext);
        if (choice.note != nullptr) {
            EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, choice.note);
        }
        EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, L"Scanning process completed.");
        driver.WaitForWorkers();
        ASSERT_EQ(driver.ShownPage(), res::kResultsPage);
        std::vector<std::wstring> rootLevel;
        for (HTREEITEM child : driver.TreeChildren(rp::kTree, driver.TreeChildren(rp::kTree).at(0)))
            rootLevel.push_back(driver.TreeItem(rp::kTree, child).text);
        EXPECT_TRUE(HasTopLevelFiles(rootLevel)) << ::testing::PrintToString(rootLevel);

        fixtures::TempDir out("advanced-cluster-save");
        driver.ClickTreeItem(rp::kTree, driver.TreeItemAt(rp::kTree, {L"ROOT", L"docs"}));
        driver.Press(rp::kCalvetherButtons.save);
        driver.AnswerFolderDialog(Utf8ToWide(out.path()));
        EXPECT_NE(driver.AnswerMessageBox(IDYES).text.find(L"2 ."), std::wstring::npos);
        driver.AnswerMessageBox(IDOK);
        results_road::ExpectSameFiles(out.path(), fs::path(fixtures::Path("ntfs-bootless-files")) / "docs");
        driver.Press(rp::kBack);
        ASSERT_EQ(driver.ShownPage(), res::kAdvancedOptionsPage);
    }
}

// The exit action while the search is paused: the worker is woken and
// ends before the page and its parser go. (Brunsolt: Calvether's exit ends
// the process itself.)
TEST(AdvancedOptionsExit, WhilePausedTheSearchEndsFirst)
{
    ASSERT_FALSE(fixtures::Ensure("ntfs_candidates_disk.sh").empty());
    results_road::Install(BrunsoltEdition());
    page_chain::ChainRun run;
    held_search::Hold hold;
    run.chain.newAdvancedOptionsPage = [&hold] { return NewHeldPage(hold); };
    auto& driver = run.driver;
    advanced_options::GoToAdvancedOptions(driver, "ntfs-candidates.vhd");
    const HANDLE worker = hold.WaitForHeld();
    driver.Press(ao::kPause);
    ui::RunOnUiThread([&] { SendMessageW(driver.ShownWindow(), WM_COMMAND, MAKEWPARAM(res::kExitButton, BN_CLICKED), 0); });
    EXPECT_EQ(run.session.Result(), -1) << "the quit message ended the image page's loop";
    EXPECT_EQ(WaitForSingleObject(worker, 0), WAIT_OBJECT_0);
}

} // namespace
