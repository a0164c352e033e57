// The results page while its parse worker runs: Stop, Pause and Resume,
// Back and Save refused, the tree's handlers idle, and EXIT joining the
// worker. The worker is held inside a read of its image reader until the
// test has acted, so nothing races: a paused worker stops at its next call
// into the layer, and the parse reads at fixed points.
#include "gated_reader.h"
#include "results_road.h"

#include "support/fixtures.h"
#include "support/printers.h"

#include "platform/ui/ui_thread.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace res::results_page;
using RoadRun = results_road::Run;
using gated_reader::GateOpener;
using gated_reader::Gated;

// The parse of volume 1 reads the boot sector, the $MFT record three times
// (once to check the boot sector's geometry against it), then the whole
// MFT in one read while it parses the first record: holding the fifth read
// holds the parse with no entry parsed yet.
constexpr int kReadsBeforeTheMft = 4;

class ResultsWorker : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(fixtures::Ensure("ntfs_wizard_disk.sh").empty()); }

    // The results page shown, its worker held before the MFT is read.
    static void startHeld(RoadRun& run, const EditionProfile& edition)
    {
        const char* image = edition.edition == Edition::Brunsolt ? "ntfs-wizard.vhd" : "ntfs-wizard.vhdx";
        auto& driver = run.driver;
        results_road::GoToRecoveryMode(driver, image);
        driver.Press(res::recovery_mode_page::kStandard);
        gated_reader::TheGate().hold(kReadsBeforeTheMft);
        driver.Press(res::recovery_mode_page::kNext);
        ASSERT_TRUE(gated_reader::TheGate().reached(kReadsBeforeTheMft + 1));
        ASSERT_EQ(driver.ShownPage(), res::kResultsPage);
    }

    static std::size_t rootLevelCount(RoadRun& run)
    {
        const auto top = run.driver.TreeChildren(kTree);
        return top.empty() ? 0 : run.driver.TreeChildren(kTree, top[0]).size();
    }

    // The command of a button that may be hidden, as its click would send.
    static void command(RoadRun& run, int id)
    {
        ui::RunOnUiThread(
            [&] { SendMessageW(run.driver.ShownWindow(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); });
        run.driver.WaitUntilIdle();
    }
};

TEST_F(ResultsWorker, StopEndsTheParseEarlyAndBackWorksOnceItHasEnded)
{
    GateOpener opener;
    results_road::Install(Gated(CalvetherEdition()));
    RoadRun run;
    auto& driver = run.driver;
    startHeld(run, CalvetherEdition());
    EXPECT_TRUE(driver.IsVisible(kProgress));
    EXPECT_FALSE(driver.IsEnabled(kBack));

    driver.Press(kCalvetherButtons.stop);
    EXPECT_EQ(driver.Text(kStatus), L"stop button pressed.Please wait for the process to be stopped.");
    gated_reader::TheGate().open();
    // The parse ends after the record it was reading and completes as
    // always, with what it read: no entry of the root directory.
    EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, L"Scanning process completed.");
    driver.WaitForWorkers();
    EXPECT_EQ(driver.Text(kStatus), L"Processing done...");
    EXPECT_EQ(rootLevelCount(run), 0u);

    driver.Press(kBack);
    EXPECT_FALSE(driver.HasOpenRequest());
    EXPECT_EQ(driver.ShownPage(), results_road::kRecoveryModePage);
}

TEST_F(ResultsWorker, PauseHoldsTheParseUntilResumeAndTheRestWaits)
{
    GateOpener opener;
    results_road::Install(Gated(CalvetherEdition()));
    RoadRun run;
    auto& driver = run.driver;
    startHeld(run, CalvetherEdition());

    driver.Press(kCalvetherButtons.pause);
    EXPECT_EQ(driver.Text(kStatus), L"Pause button pressed");
    // Let go of the read: the paused worker stops at its next call into
    // the layer, before it builds the tree.
    gated_reader::TheGate().open();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(driver.HasOpenRequest()) << "the parse must not complete while paused";
    EXPECT_EQ(rootLevelCount(run), 0u);

    // While it runs, Back (disabled, its command sent) and Save refuse;
    // the tree's handlers do nothing.
    const HTREEITEM root = driver.TreeChildren(kTree).at(0);
    driver.ClickTreeItem(kTree, root);
    EXPECT_FALSE(driver.HasOpenRequest());
    EXPECT_EQ(driver.ListRowCount(kFileList), 0);
    for (const bool back : {true, false}) {
        if (back)
            ui::PostInput([&] { SendMessageW(driver.ShownWindow(), WM_COMMAND, MAKEWPARAM(kBack, BN_CLICKED), 0); });
        else
            driver.Press(kCalvetherButtons.save);
        const auto box = driver.AnswerMessageBox(IDOK);
        EXPECT_EQ(box.text, L"Please wait for the running process.");
        EXPECT_EQ(box.caption, L"Quillmoor");
    }
    EXPECT_EQ(driver.ShownPage(), res::kResultsPage);

    driver.Press(kCalvetherButtons.resume);
    EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, L"Scanning process completed.");
    driver.WaitForWorkers();
    EXPECT_GT(rootLevelCount(run), 3u) << "the whole tree once resumed";

    // Pause and Resume after the parse change nothing.
    command(run, kCalvetherButtons.pause);
    command(run, kCalvetherButtons.resume);
    EXPECT_EQ(driver.Text(kStatus), L"Processing done...");
}

TEST_F(ResultsWorker, StopWakesAPausedParse)
{
    GateOpener opener;
    results_road::Install(Gated(CalvetherEdition()));
    RoadRun run;
    auto& driver = run.driver;
    startHeld(run, CalvetherEdition());
    driver.Press(kCalvetherButtons.pause);
    driver.Press(kCalvetherButtons.pause);
    gated_reader::TheGate().open();
    driver.Press(kCalvetherButtons.stop);
    EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, L"Scanning process completed.");
    driver.WaitForWorkers();
    driver.Press(kBack);
    EXPECT_EQ(driver.ShownPage(), results_road::kRecoveryModePage);
}

// The close box's Yes ends the program once the worker has ended: the
// paused worker is woken and stops at its next test, and neither shows
// its completion box nor fills the tree of the page that goes.
TEST_F(ResultsWorker, ClosingWhileTheParseIsPausedEndsItWithoutItsBox)
{
    GateOpener opener;
    results_road::Install(Gated(BrunsoltEdition()));
    RoadRun run;
    auto& driver = run.driver;
    startHeld(run, BrunsoltEdition());
    driver.Press(kBrunsoltButtons.pause);
    gated_reader::TheGate().open();
    driver.Close();
    EXPECT_EQ(driver.AnswerMessageBox(IDYES).text, L"Do you want to Close Application ?");
    EXPECT_EQ(run.session.Result(), -1) << "the quit message ended the image page's loop, no box in its way";
    EXPECT_FALSE(driver.HasOpenRequest());
    EXPECT_EQ(RunningLayerThreads(), 0);
    EXPECT_EQ(driver.OpenedAddresses(), (std::vector<std::wstring>{res::kHomePageAddress}));
}

} // namespace
