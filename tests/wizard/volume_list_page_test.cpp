// The volume list page over real partitioned disks (sfdisk, mkntfs,
// mkfs.fat, mkfs.exfat, mke2fs, qemu-img), driven from the image page:
// both scans, choosing a volume, custom settings and volumes, filtering,
// going on, and the advance scan's worker with Stop and Back.
#include "page_chain.h"

#include "support/fixtures.h"
#include "support/partitioned_disk_volumes.h"
#include "support/printers.h"

#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

namespace vl = res::volume_list_page;
namespace sm = res::scan_mode_page;
using headless::Driver;
using page_chain::ChainRun;
using partitioned_disks::Lines;

// The advance scan puts each volume it finds at the top of the list, so the found order reversed
// is the order the rows show.
Lines reversed(Lines lines)
{
    std::reverse(lines.begin(), lines.end());
    return lines;
}

class VolumeListPage : public ::testing::Test {
protected:
    // Builds the partitioned disk images; an empty path means the script failed, and the test
    // stops.
    void SetUp() override { ASSERT_FALSE(fixtures::Ensure("partitioned_disks.sh").empty()); }

    // Chooses the image on the image page, makes the choices of the
    // scan-mode page and goes on to the volume list page.
    static void open(ChainRun& run, const std::string& image, const std::function<void(Driver&)>& choose = {})
    {
        run.driver.Press(res::image_page::kBrowse);
        run.driver.AnswerFileDialog(Utf8ToWide(image));
        run.driver.Press(res::image_page::kNext);
        ASSERT_EQ(run.driver.ShownPage(), res::kScanModePage);
        // The choose callback runs on the scan-mode page before its Next; without one the
        // defaults, Standard Scan included, are handed on.
        if (choose)
            choose(run.driver);
        run.driver.Press(sm::kNext);
        ASSERT_EQ(run.driver.ShownPage(), res::kVolumeListPage);
    }

    // The same with the advance scan, up to its end.
    static void openScanned(ChainRun& run, const std::string& image, const std::function<void(Driver&)>& choose = {})
    {
        // Advance Scan is pressed before the caller's choices, since Do Not Skip and Custom
        // Setting are only enabled under it.
        open(run, image, [&](Driver& d) {
            d.Press(sm::kAdvanceScan);
            if (choose)
                choose(d);
        });
        // The scan ends with the "populated partitions...." box. Answering it and then waiting for
        // the workers leaves the list complete before the caller reads it.
        const auto box = run.driver.AnswerMessageBox(IDOK);
        EXPECT_EQ(box.text, L"populated partitions....");
        EXPECT_EQ(box.caption, L"Quillmoor");
        run.driver.WaitForWorkers();
    }

    // Next on the volume list page, Next (Standard) on the recovery-mode
    // page: the volume the results page reads. Then back to the list.
    static VolumeInfo volumeGoingOn(ChainRun& run)
    {
        // Goes through the recovery-mode page to the results page, where the chain records the
        // volume it was handed.
        run.driver.Press(vl::kNext);
        EXPECT_EQ(run.driver.ShownPage(), res::kRecoveryModePage);
        run.driver.Press(res::recovery_mode_page::kNext);
        EXPECT_EQ(run.driver.ShownPage(), res::kResultsPage);
        // An empty handed list gives a default VolumeInfo, so a failed navigation shows up as
        // failed expectations instead of a read past the end.
        const VolumeInfo volume = run.chain.handed.empty() ? VolumeInfo{} : run.chain.handed.back().volume;
        // Back from the results page and from the recovery-mode page returns to the same volume
        // list page, so the selection and settings remain for the next check.
        run.driver.Press(page_chain::kResultsBack);
        run.driver.Press(res::recovery_mode_page::kBack);
        EXPECT_EQ(run.driver.ShownPage(), res::kVolumeListPage);
        return volume;
    }

    static void setCustom(Driver& driver, const wchar_t* start, const wchar_t* end, const wchar_t* fileSystem)
    {
        // Press toggles the check, so it is pressed only when unchecked; calling setCustom again
        // keeps the custom settings on.
        if (driver.CheckState(vl::kCustomSettings) != BST_CHECKED)
            driver.Press(vl::kCustomSettings);
        driver.Type(vl::kStartSector, start);
        driver.Type(vl::kEndSector, end);
        // A null file system leaves the combo's current choice.
        if (fileSystem != nullptr)
            driver.Choose(vl::kFileSystem, fileSystem);
    }
};

std::string Fixture(const char* name) { return fixtures::Path(name); }

TEST_F(VolumeListPage, StandardScanListsThePartitionTablesInDiskOrder)
{
    // gpt tells whether GPT Format is pressed. Brunsolt's gpt.vhd without it is listed as an MBR
    // disk, which gives it its own expected table.
    const struct {
        const EditionProfile& edition;
        const char* image;
        bool gpt;
        const Lines& lines;
    } cases[] = {
        {CalvetherEdition(), "mbr.vhdx", false, partitioned_disks::kMbrTable},
        {CalvetherEdition(), "gpt.vhdx", true, partitioned_disks::kGptTable},
        {BrunsoltEdition(), "mbr.vhd", false, partitioned_disks::kMbrTable},
        {BrunsoltEdition(), "gpt.vhd", false, partitioned_disks::kGptDiskAsMbr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.image) + (c.gpt ? " as GPT" : ""));
        page_chain::Install(c.edition);
        ChainRun run;
        auto& driver = run.driver;
        open(run, Fixture(c.image), [&](Driver& d) {
            if (c.gpt)
                d.Press(sm::kGptFormat);
        });
        // No box is waiting, since the standard scan fills the list without the report that the
        // advance scan ends with.
        EXPECT_FALSE(driver.HasOpenRequest());
        EXPECT_EQ(page_chain::ListedVolumes(driver), c.lines);
        EXPECT_EQ(driver.Caption(), L"Quillmoor");
        EXPECT_EQ(driver.ListColumns(vl::kList),
                  (std::vector<std::wstring>{L"VOLUME", L"FILE_SYSTEM", L"VOLUME_SIZE", L"START_SECTOR"}));
        EXPECT_EQ(driver.Items(vl::kFileSystem),
                  (std::vector<std::wstring>{L"EXTX", L"FAT16", L"FAT32", L"FAT64", L"HFS+", L"NTFS", L"RAW"}));
        EXPECT_EQ(driver.Text(vl::kStatus), L"Select volume and click next button...");
        EXPECT_FALSE(driver.IsVisible(vl::kProgress));
        // The progress bar is hidden yet stands at its end, 1000.
        EXPECT_EQ(driver.ProgressPosition(vl::kProgress), 1000);
        EXPECT_FALSE(driver.IsVisible(vl::kStop));
        EXPECT_FALSE(driver.IsVisible(vl::kAddCustomVolume)) << "no custom volumes after the standard scan";
        EXPECT_TRUE(driver.IsEnabled(vl::kFilterEntries));
        EXPECT_TRUE(driver.IsEnabled(vl::kCustomSettings));
        // Every custom control stays disabled until Custom Settings is checked.
        for (int id : vl::kCustomControls)
            EXPECT_FALSE(driver.IsEnabled(id)) << "control " << id;
        EXPECT_EQ(driver.Tooltip(vl::kFilterEntries), L"Filter volume entries.");
        EXPECT_EQ(driver.Tooltip(vl::kAddCustomVolume), L"Add Custom Volume entry.");
        EXPECT_EQ(driver.Tooltip(vl::kStop), L"Stop");

        // Back destroys the page; Next makes a new one that scans again.
        const HWND first = driver.ShownWindow();
        driver.Press(vl::kBack);
        EXPECT_EQ(driver.ShownPage(), res::kScanModePage);
        EXPECT_FALSE(IsWindow(first));
        // The chain records each deleted page, so one entry shows that Back deleted this page.
        EXPECT_EQ(run.chain.volumeListPagesDeleted.size(), 1u);
        // Next from the scan-mode page builds a new page, which scans again and lists the same
        // rows.
        driver.Press(sm::kNext);
        EXPECT_EQ(page_chain::ListedVolumes(driver), c.lines);
    }
}

TEST_F(VolumeListPage, ARowShowsItsBoundsAndItsFileSystemAndTheArrowsStepThem)
{
    page_chain::Install(CalvetherEdition());
    ChainRun run;
    auto& driver = run.driver;
    open(run, Fixture("mbr.vhdx"));
    // The rows are clicked out of order; the last one, row 3, leaves 432128 and 464895 in the
    // edits for the arrows below.
    const struct {
        int row;
        const wchar_t* start;
        const wchar_t* end;  // start + size in MiB × 2048 − 1
        const wchar_t* fileSystem;
    } rows[] = {
        {1, L"34816", L"296959", L"FAT16"},
        {4, L"466944", L"483327", L"EXTX"},
        {3, L"432128", L"464895", L"FAT64"},
    };
    // Row 1, for example: 34816 + 128 × 2048 − 1 = 296959. Row 4 gives 466944 + 8 × 2048 − 1 =
    // 483327.
    for (const auto& r : rows) {
        driver.ClickListRow(vl::kList, r.row);
        EXPECT_EQ(driver.Text(vl::kSelectedVolume), std::to_wstring(r.row));
        EXPECT_EQ(driver.Text(vl::kStartSector), r.start);
        EXPECT_EQ(driver.Text(vl::kEndSector), r.end);
        EXPECT_EQ(driver.Text(vl::kFileSystem), r.fileSystem);
    }

    // Checking Custom Settings enables every custom control, the spins included.
    driver.Press(vl::kCustomSettings);
    for (int id : vl::kCustomControls)
        EXPECT_TRUE(driver.IsEnabled(id)) << "control " << id;
    // The up arrow counts up, the down arrow down to 0.
    driver.Spin(vl::kStartSpin, true);
    // 432128 + 1 from the last clicked row.
    EXPECT_EQ(driver.Text(vl::kStartSector), L"432129");
    driver.Spin(vl::kEndSpin, false);
    driver.Spin(vl::kEndSpin, false);
    // 464895 − 2 after two steps down.
    EXPECT_EQ(driver.Text(vl::kEndSector), L"464893");
    driver.Type(vl::kStartSector, L"1");
    driver.Spin(vl::kStartSpin, false);
    driver.Spin(vl::kStartSpin, false);
    // From 1, two steps down stop at 0 instead of going negative.
    EXPECT_EQ(driver.Text(vl::kStartSector), L"0");
    driver.Press(vl::kCustomSettings);
    for (int id : vl::kCustomControls)
        EXPECT_FALSE(driver.IsEnabled(id)) << "control " << id;
}

// Custom settings change the chosen record; Calvether restores it from its
// row when a later Next comes without them, Brunsolt keeps it.
TEST_F(VolumeListPage, CustomSettingsGiveTheVolumeNewBoundsAndAFileSystem)
{
    // sizeText is the size in whole MiB. 2048..4095 is 2048 sectors, giving "1". A single sector,
    // or an end below the start, gives "0". startSector is the typed start in each case.
    const struct {
        const wchar_t* start;
        const wchar_t* end;
        const wchar_t* sizeText;
        INT64 startSector;
    } bounds[] = {{L"2048", L"4095", L"1", 2048}, {L"2048", L"2048", L"0", 2048}, {L"4095", L"2048", L"0", 4095}};
    for (const EditionProfile* edition : {&CalvetherEdition(), &BrunsoltEdition()}) {
        SCOPED_TRACE(edition->registryKey);
        page_chain::Install(*edition);
        ChainRun run;
        auto& driver = run.driver;
        open(run, Fixture(edition->edition == Edition::Brunsolt ? "mbr.vhd" : "mbr.vhdx"));
        // Row 0 is chosen once, and every pass of setCustom changes that same row's record.
        driver.ClickListRow(vl::kList, 0);
        for (const auto& b : bounds) {
            setCustom(driver, b.start, b.end, L"FAT32");
            const VolumeInfo volume = volumeGoingOn(run);
            // The record holds "fat32" in lower case, although FAT32 was chosen in the combo.
            EXPECT_EQ(volume.fileSystem, CString(L"fat32"));
            EXPECT_EQ(volume.sizeText, CString(b.sizeText)) << b.start << ".." << b.end;
            EXPECT_EQ(volume.startSector, b.startSector);
            EXPECT_EQ(volume.indexText, CString(L"0"));
        }
        // Custom Settings is unchecked before the last Next, which is where the two editions part.
        driver.Press(vl::kCustomSettings);
        const VolumeInfo again = volumeGoingOn(run);
        if (edition->edition == Edition::Calvether) {
            // Calvether restores row 0's own scanned values.
            EXPECT_EQ(again.fileSystem, CString(L"NTFS"));
            EXPECT_EQ(again.sizeText, CString(L"16")) << "the unit is dropped";
            EXPECT_EQ(again.startSector, 2048);
        } else {
            // Brunsolt keeps the last custom values, 4095 from the third bound.
            EXPECT_EQ(again.fileSystem, CString(L"fat32"));
            EXPECT_EQ(again.startSector, 4095);
        }
        // Only the record changed; the list rows still show the scanned table.
        EXPECT_EQ(page_chain::ListedVolumes(driver), partitioned_disks::kMbrTable) << "the rows keep their texts";
    }
}

TEST_F(VolumeListPage, RawGoesToTheRawRecoveryPageOnlyWithCustomSettings)
{
    for (const EditionProfile* edition : {&CalvetherEdition(), &BrunsoltEdition()}) {
        SCOPED_TRACE(edition->registryKey);
        page_chain::Install(*edition);
        ChainRun run;
        auto& driver = run.driver;
        open(run, Fixture(edition->edition == Edition::Brunsolt ? "mbr.vhd" : "mbr.vhdx"));
        // Row 1 is the FAT16 volume, whose bounds are typed back unchanged below.
        driver.ClickListRow(vl::kList, 1);
        // "RAW" chosen, then the custom settings put off: the scanned file system.
        setCustom(driver, L"34816", L"296959", L"RAW");
        // setCustom leaves the custom settings on; unchecking them here makes Next use the scanned
        // file system.
        driver.Press(vl::kCustomSettings);
        EXPECT_EQ(volumeGoingOn(run).fileSystem, CString(L"FAT16"));
        // No raw page was asked for, since RAW counts only while the custom settings are on.
        EXPECT_EQ(run.chain.rawPagesAsked, 0);

        // With them: the raw-recovery page; with none to open, Next stays.
        driver.Press(vl::kCustomSettings);
        // With no raw page available, the request is counted, yet the list page stays and no box
        // is shown.
        driver.Press(vl::kNext);
        EXPECT_EQ(run.chain.rawPagesAsked, 1);
        EXPECT_EQ(driver.ShownPage(), res::kVolumeListPage);
        EXPECT_FALSE(driver.HasOpenRequest());
        // From here a raw-recovery page opens, and the chain records the volume handed to it.
        run.chain.rawPageStandIn = true;
        driver.Press(vl::kNext);
        ASSERT_EQ(driver.ShownPage(), res::kRawRecoveryPage);
        const VolumeInfo raw = run.chain.handed.back().volume;
        EXPECT_EQ(raw.fileSystem, CString(L"RAW"));
        EXPECT_EQ(raw.startSector, 34816);
        // 34816..296959 is 262144 sectors, which is 128 MiB.
        EXPECT_EQ(raw.sizeText, CString(L"128"));
        driver.Press(page_chain::kRawRecoveryBack);

        // "RAW" marked the record in both editions: without the custom
        // settings it comes back from its row.
        driver.Press(vl::kCustomSettings);
        const VolumeInfo restored = volumeGoingOn(run);
        EXPECT_EQ(restored.fileSystem, CString(L"FAT16"));
        EXPECT_EQ(restored.sizeText, CString(L"128"));
    }
}

TEST_F(VolumeListPage, NextNeedsAVolumeOfAKnownFileSystem)
{
    page_chain::Install(CalvetherEdition());
    {
        // A fresh run with no row clicked: Next asks for a volume and stays.
        ChainRun run;
        open(run, Fixture("mbr.vhdx"));
        run.driver.Press(vl::kNext);
        EXPECT_EQ(run.driver.AnswerMessageBox(IDOK).text, L"please select a valid volume.");
        EXPECT_EQ(run.driver.ShownPage(), res::kVolumeListPage);
    }
    ChainRun run;
    auto& driver = run.driver;
    open(run, Fixture("gpt.vhdx"));  // read as MBR: the protective entry, "Unknown"
    driver.ClickListRow(vl::kList, 0);
    driver.Press(vl::kNext);
    // The known-file-system check comes after the selection check, and it also keeps the page.
    EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, L"can not parse unknown volume");
    EXPECT_EQ(driver.ShownPage(), res::kVolumeListPage);
    // A file system given to it lets it go on.
    setCustom(driver, L"2048", L"34815", L"NTFS");
    const VolumeInfo volume = volumeGoingOn(run);
    // The chosen NTFS arrives as "ntfs". 2048..34815 is 32768 sectors, which is 16 MiB.
    EXPECT_EQ(volume.fileSystem, CString(L"ntfs"));
    EXPECT_EQ(volume.sizeText, CString(L"16"));
}

TEST_F(VolumeListPage, AdvanceScanListsEachVolumeAtTheTopAsItIsFound)
{
    // Builds a scan-mode choice that checks Custom Setting and types the range; start and end are
    // captured by value because the inner lambda outlives this call.
    const auto range = [](const wchar_t* start, const wchar_t* end) {
        return [=](Driver& d) {
            d.Press(sm::kCustomSetting);
            d.Type(sm::kStartSector, start);
            d.Type(sm::kEndSector, end);
        };
    };
    const struct {
        const char* what;
        const EditionProfile& edition;
        const char* image;
        std::function<void(Driver&)> choose;
        Lines lines;  // in the order found
        // Only scans of the whole disk are checked for a final progress of 1000; the range case is
        // not.
        bool wholeDisk;
    } cases[] = {
        {"skipping volumes", CalvetherEdition(), "mbr.vhdx", {}, partitioned_disks::kMbrScan, true},
        {"not skipping", CalvetherEdition(), "mbr.vhdx", [](Driver& d) { d.Press(sm::kDoNotSkipVolumes); },
         partitioned_disks::kMbrScanNoSkip, true},
        {"GPT disk", BrunsoltEdition(), "gpt.vhd", {}, partitioned_disks::kGptScan, true},
        // The chunk that holds the range's end is examined whole.
        {"a range", CalvetherEdition(), "mbr.vhdx", range(L"34816", L"299008"),
         {"0\tFAT16\t128  MB\t34816", "1\tFAT32\t64  MB\t299008"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        page_chain::Install(c.edition);
        ChainRun run;
        auto& driver = run.driver;
        openScanned(run, Fixture(c.image), c.choose);
        EXPECT_EQ(page_chain::ListedVolumes(driver), reversed(c.lines));
        EXPECT_EQ(driver.Text(vl::kStatus), L"Select volume and click next button...");
        // The progress range is 0..1000 in every case.
        EXPECT_EQ(driver.ProgressRange(vl::kProgress), std::make_pair(0, 1000));
        if (c.wholeDisk) {
            EXPECT_EQ(driver.ProgressPosition(vl::kProgress), 1000);
        }
        EXPECT_FALSE(driver.IsVisible(vl::kProgress));
        EXPECT_FALSE(driver.IsVisible(vl::kStop));
        // Once the scan ends, every button it disabled is enabled again, and Stop is hidden.
        for (int id : {vl::kBack, vl::kNext, vl::kAddCustomVolume, vl::kFilterEntries, vl::kCustomSettings})
            EXPECT_TRUE(driver.IsEnabled(id)) << "control " << id;
        // The row's record goes on.
        driver.ClickListRow(vl::kList, 0);
        const VolumeInfo volume = volumeGoingOn(run);
        const std::string top = reversed(c.lines).front();
        // The top row's first field is the record's index and its last field the start sector, so
        // the record handed on belongs to the clicked row.
        EXPECT_EQ(top.substr(0, top.find('\t')), WideToUtf8(volume.indexText.str()));
        EXPECT_EQ(std::to_string(volume.startSector), top.substr(top.rfind('\t') + 1));
    }
}

// The worker is held after the disk's first megabyte, before it reports
// the NTFS volume at sector 2048; Stop then ends the scan after that one.
TEST_F(VolumeListPage, StopEndsTheScanAndKeepsWhatItFound)
{
    page_chain::Install(CalvetherEdition());
    ChainRun run;
    auto& driver = run.driver;
    // With this flag the chain holds the worker at its first progress report; WaitForHeldScan
    // returns the handle of that thread, which ResumeThread later releases.
    run.chain.holdScanAtFirstProgress = true;
    open(run, Fixture("mbr.vhdx"), [](Driver& d) { d.Press(sm::kAdvanceScan); });
    const HANDLE worker = run.chain.WaitForHeldScan();
    // Waiting for idle lets the page show its running state before it is checked.
    driver.WaitUntilIdle();
    EXPECT_TRUE(driver.IsVisible(vl::kStop));
    EXPECT_TRUE(driver.IsVisible(vl::kProgress));
    for (int id : {vl::kBack, vl::kNext, vl::kAddCustomVolume, vl::kFilterEntries, vl::kCustomSettings})
        EXPECT_FALSE(driver.IsEnabled(id)) << "control " << id << " while the scan runs";
    driver.Press(vl::kStop);
    EXPECT_TRUE(driver.IsEnabled(vl::kBack)) << "Stop lets the user go back at once";
    // Resumed, the worker reports the NTFS volume it was about to report, then ends with its usual
    // box.
    ResumeThread(worker);
    EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, L"populated partitions....");
    driver.WaitForWorkers();
    // Only the one volume found before Stop is listed.
    EXPECT_EQ(page_chain::ListedVolumes(driver), Lines{"0\tNTFS\t15   MB\t2048"});
    EXPECT_EQ(driver.Text(vl::kStatus), L"Select volume and click next button...");
    EXPECT_TRUE(driver.IsEnabled(vl::kNext));
    EXPECT_TRUE(driver.IsEnabled(vl::kAddCustomVolume));
}

// Back, enabled by Stop while the worker still runs, waits for the worker
// before the page and the records of its rows go.
TEST_F(VolumeListPage, BackAfterStopWaitsForTheWorker)
{
    page_chain::Install(BrunsoltEdition());
    ChainRun run;
    auto& driver = run.driver;
    run.chain.holdScanAtFirstProgress = true;
    open(run, Fixture("mbr.vhd"), [](Driver& d) { d.Press(sm::kAdvanceScan); });
    const HANDLE worker = run.chain.WaitForHeldScan();
    driver.WaitUntilIdle();
    driver.Press(vl::kStop);
    // The page and its Back button are taken here, before Back destroys them.
    const HWND page = driver.ShownWindow();
    const HWND back = GetDlgItem(page, vl::kBack);
    // Back is pressed while the worker is still held; it goes on after.
    PostMessageW(back, WM_LBUTTONDOWN, 0, 0);
    PostMessageW(back, WM_LBUTTONUP, 0, 0);
    // Resuming right after posting means Back runs while the worker may still be working, and Back
    // has to wait for it.
    ResumeThread(worker);
    driver.WaitUntilIdle();
    EXPECT_EQ(driver.ShownPage(), res::kScanModePage);
    EXPECT_FALSE(IsWindow(page));
    EXPECT_FALSE(driver.HasOpenRequest()) << "the scan's own report is left out when the page goes";
    // One entry, true, records a page deleted after its worker had ended.
    EXPECT_EQ(run.chain.volumeListPagesDeleted, std::vector<bool>{true}) << "the worker had ended before";
    // The worker's handle is signalled, so its thread has exited.
    EXPECT_EQ(WaitForSingleObject(worker, 0), WAIT_OBJECT_0);
}

TEST_F(VolumeListPage, WithoutAnImageToReadTheListStaysEmpty)
{
    const fixtures::TempDir folder("volume_list_no_image");
    const std::string brokenVhdx = folder / "broken.vhdx";
    const std::string brokenVhd = folder / "broken.vhd";
    // Each file is 64 KiB of zeros, which the readers refuse as an image.
    fixtures::WriteFileBytes(brokenVhdx, std::vector<std::uint8_t>(65536, 0));
    fixtures::WriteFileBytes(brokenVhd, std::vector<std::uint8_t>(65536, 0));
    const struct {
        const char* what;
        const EditionProfile& edition;
        std::string image;
        // fixedDisk picks the image page's fixed-disk option before Browse; with it, even the
        // valid mbr.vhd ends with an empty list.
        bool fixedDisk;
        bool advance;
        const wchar_t* box;
        // What the reader itself reports each time it fails to open the image.
        const wchar_t* readerReport;
    } cases[] = {
        {"not an image, standard scan", CalvetherEdition(), brokenVhdx, false, false, L"File not opened..",
         L"Region entry corrupt"},
        {"not an image, advance scan", CalvetherEdition(), brokenVhdx, false, true, L"file not opened..",
         L"Region entry corrupt"},
        {"not an image, Brunsolt", BrunsoltEdition(), brokenVhd, false, false, L"file not opened..",
         L"Not a valid vhd file"},
        {"a fixed disk, standard scan", BrunsoltEdition(), Fixture("mbr.vhd"), true, false,
         L"Information lost ..go back and parse again", nullptr},
        {"a fixed disk, advance scan", BrunsoltEdition(), Fixture("mbr.vhd"), true, true, L"file not opened..",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        page_chain::Install(c.edition);
        ChainRun run;
        auto& driver = run.driver;
        if (c.fixedDisk)
            driver.Press(res::image_page::kFixedDisk);
        driver.Press(res::image_page::kBrowse);
        std::vector<std::wstring> boxes;
        // Answers every waiting box and keeps their texts in order, so the boxes from the reader
        // and from the page are all collected.
        const auto answerBoxes = [&] {
            while (driver.HasOpenRequest())
                boxes.push_back(driver.AnswerMessageBox(IDOK).text);
        };
        driver.AnswerFileDialog(Utf8ToWide(c.image));
        answerBoxes();
        driver.Press(res::image_page::kNext);
        answerBoxes();
        if (c.advance)
            driver.Press(sm::kAdvanceScan);
        // Only the boxes raised after the scan-mode page's Next are checked.
        boxes.clear();
        driver.Press(sm::kNext);
        answerBoxes();
        ASSERT_FALSE(boxes.empty());
        // The last box is the volume list page's own. Each box before it is the reader's report,
        // or has empty text when readerReport is null.
        EXPECT_EQ(boxes.back(), c.box);
        boxes.pop_back();
        for (const std::wstring& box : boxes)
            EXPECT_EQ(box, c.readerReport == nullptr ? L"" : c.readerReport);
        EXPECT_EQ(driver.ShownPage(), res::kVolumeListPage);
        // Nothing was read, so the list is empty and Custom Settings is disabled, while Next and
        // Back stay usable.
        EXPECT_EQ(driver.ListRowCount(vl::kList), 0);
        EXPECT_TRUE(driver.IsEnabled(vl::kNext));
        EXPECT_TRUE(driver.IsEnabled(vl::kBack));
        EXPECT_FALSE(driver.IsEnabled(vl::kCustomSettings));
    }
}

TEST_F(VolumeListPage, ACustomVolumeAfterTheAdvanceScanGoesOnWithTheBoundsGiven)
{
    page_chain::Install(CalvetherEdition());
    ChainRun run;
    auto& driver = run.driver;
    openScanned(run, Fixture("mbr.vhdx"));
    // Add Custom Volume puts a new row on top with index 4, "CUSTOM " and zero bounds, selects it,
    // and checks Custom Settings.
    driver.Press(vl::kAddCustomVolume);
    const Lines listed = page_chain::ListedVolumes(driver);
    ASSERT_EQ(listed.size(), partitioned_disks::kMbrScan.size() + 1);
    EXPECT_EQ(listed.front(), "4\tCUSTOM \t0\t0");
    EXPECT_EQ(driver.CheckState(vl::kCustomSettings), BST_CHECKED);
    for (int id : vl::kCustomControls)
        EXPECT_TRUE(driver.IsEnabled(id)) << "control " << id;
    // The selected-volume field shows the row position, 0, and not the record's index, 4.
    EXPECT_EQ(driver.Text(vl::kSelectedVolume), L"0");
    EXPECT_EQ(driver.Text(vl::kStartSector), L"0");
    EXPECT_EQ(driver.Text(vl::kEndSector), L"0");

    setCustom(driver, L"2048", L"34815", L"NTFS");
    const VolumeInfo volume = volumeGoingOn(run);
    // The record handed on keeps index 4; 2048..34815 gives 16 MiB.
    EXPECT_EQ(volume.indexText, CString(L"4"));
    EXPECT_EQ(volume.fileSystem, CString(L"ntfs"));
    EXPECT_EQ(volume.startSector, 2048);
    EXPECT_EQ(volume.sizeText, CString(L"16"));
}

TEST_F(VolumeListPage, FilterEntriesKeepsTheVolumesThatFollowTheOneBefore)
{
    // Without skipping, the NTFS backup boot sector at 34815 is found just
    // before the FAT16 volume at 34816.
    const auto noSkip = [](Driver& d) { d.Press(sm::kDoNotSkipVolumes); };
    page_chain::Install(BrunsoltEdition());
    {
        ChainRun run;
        auto& driver = run.driver;
        openScanned(run, Fixture("mbr.vhd"), noSkip);
        driver.Press(vl::kFilterEntries);
        // Filtering keeps only the FAT16 entry at 34816, the one right after the backup boot
        // sector at 34815.
        EXPECT_EQ(page_chain::ListedVolumes(driver), Lines{"2\tFAT16\t128  MB\t34816"});

        // Custom settings change the row's own record; filtering rebuilds
        // the rows from the volumes found, so they are gone.
        driver.ClickListRow(vl::kList, 0);
        setCustom(driver, L"5000", L"9095", L"FAT32");
        EXPECT_EQ(volumeGoingOn(run).fileSystem, CString(L"fat32"));
        driver.Press(vl::kCustomSettings);
        EXPECT_EQ(volumeGoingOn(run).fileSystem, CString(L"fat32")) << "Brunsolt keeps the record as it was set";
        // Filtering again rebuilds the rows from the volumes found, so the custom record is
        // replaced by the scanned FAT16 one at 34816.
        driver.Press(vl::kFilterEntries);
        driver.ClickListRow(vl::kList, 0);
        const VolumeInfo rebuilt = volumeGoingOn(run);
        EXPECT_EQ(rebuilt.fileSystem, CString(L"FAT16"));
        EXPECT_EQ(rebuilt.startSector, 34816);
    }
    // No volume follows another: nothing is left.
    for (const char* image : {"mbr.vhd", "gpt.vhd"}) {
        ChainRun run;
        // After a standard scan, filtering leaves no row for either disk.
        open(run, Fixture(image));
        run.driver.Press(vl::kFilterEntries);
        EXPECT_EQ(run.driver.ListRowCount(vl::kList), 0) << image;
    }
}

TEST_F(VolumeListPage, InBrunsoltClosingThePageEndsTheImagePagesLoop)
{
    page_chain::Install(BrunsoltEdition());
    ChainRun run;
    openScanned(run, Fixture("mbr.vhd"));
    // Closing the page asks whether to close the application, and Yes ends the image page's loop
    // with -1.
    run.driver.Close();
    EXPECT_EQ(run.driver.AnswerMessageBox(IDYES).text, L"Do you want to Close Application ?");
    EXPECT_EQ(run.session.Result(), -1);
}

} // namespace
