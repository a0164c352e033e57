// The raw-recovery road through the wizard in both programs: from the
// image page over the volume list page's "RAW" to the raw-recovery page,
// its scan of the chosen volume with the default types, the tree by
// category and the list of a category's files; Stop, Pause and Resume on
// a scan held at a known window; the page's refusals; and the signature
// editor writing a file that a later scan uses.
#include "../wizard/results_road.h"

#include "carving/default_file_settings.h"
#include "carving/my_jpg.h"
#include "carving/raw_recovery_dialog.h"
#include "support/fixtures.h"
#include "support/memory_disk_reader.h"

#include "platform/win32/message_box.h"
#include "platform/win32/text_encoding.h"
#include "wizard/populate_drive_dlg.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>

namespace {

namespace rr = res::raw_recovery_page;
namespace vl = res::volume_list_page;
namespace se = res::signature_editor;
using headless::Driver;
using headless::MessageBoxSeen;

constexpr const wchar_t* kScanEnded = L"Scanning processing done.Select save button to save the data";
constexpr const wchar_t* kParseEnded = L"Scanning processing done.Select save button to save the data.";

// The volumes of carving-disk: the partition's row, its sectors, and the
// raw copy of it.
struct DiskVolume {
    int row;
    const wchar_t* start;
    const wchar_t* end;
    const char* raw;
    int mib;
};
const DiskVolume kFat32{0, L"2048", L"83967", "carving-fat32.raw", 40};
const DiskVolume kExt4{1, L"86016", L"102399", "carving-ext4.raw", 8};

// Holds the scan's worker when it reports a chosen window, so a test can
// act while the scan is known to run: the worker stops at its next call
// into the window layer, which on the ext4 volume (nothing in its first
// MiB) is its report of the next window, before it reads it.
struct Hold {
    int atWindow = -1;
    std::mutex lock;
    std::condition_variable changed;
    HANDLE worker = nullptr;

    // The next scan is held when it reports window `window`.
    void Arm(int window)
    {
        std::lock_guard<std::mutex> guard(lock);
        atWindow = window;
        worker = nullptr;
    }

    HANDLE WaitForHeldWorker()
    {
        std::unique_lock<std::mutex> guard(lock);
        if (!changed.wait_for(guard, std::chrono::seconds(30), [&] { return worker != nullptr; }))
            throw headless::DriverError("the scan was never held");
        if (!WaitUntilThreadStops(worker, 30000))
            throw headless::DriverError("the scan did not stop");
        return worker;
    }
};
Hold& TheHold()
{
    static Hold hold;
    return hold;
}

class HeldRawPage : public RawRecoveryDialog {
protected:
    LRESULT OnProgressPosHeld(WPARAM position, LPARAM unused)
    {
        const LRESULT result = OnProgressPos(position, unused);
        Hold& hold = TheHold();
        if (hold.atWindow >= 0 && static_cast<int>(position) == hold.atWindow && worker != nullptr) {
            hold.atWindow = -1;
            // The worker waits for this message and stops at its next call
            // into the window layer.
            SuspendThread(worker->m_hThread);
            {
                std::lock_guard<std::mutex> guard(hold.lock);
                hold.worker = worker->m_hThread;
            }
            hold.changed.notify_all();
        }
        return result;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(HeldRawPage, RawRecoveryDialog)
    ON_MESSAGE(WM_WORKER_PROGRESS_POS, &HeldRawPage::OnProgressPosHeld)
END_MESSAGE_MAP()

class VolumeListPage : public PopulateDriveDlg {
protected:
    CDialog* NewRawRecoveryPage() override
    {
        if (TheHold().atWindow < 0)
            return PopulateDriveDlg::NewRawRecoveryPage();
        auto* page = new HeldRawPage;
        page->prevPageId = res::kVolumeListPage;
        return page;
    }
};
class ScanModePage : public DriveParsingModes {
protected:
    CDialog* NewVolumeListPage(const VolumeListChoices& choices) override
    {
        auto* page = new VolumeListPage;
        page->TakeChoices(choices);
        return page;
    }
};
class ImagePage : public VhdInputDialog {
protected:
    DriveParsingModes* NewScanModePage() override { return new ScanModePage; }
};
struct RawRun {
    ImagePage page;
    headless::Session session{[this] { return static_cast<int>(page.DoModal()); }};
    Driver& driver = session.driver();
};

struct EditionCase {
    const EditionProfile& edition;
    const char* image;
    const wchar_t* loadDefaultText;
    bool settingAfterScan;
    const wchar_t* pauseStatus;
    const wchar_t* resumeStatus;
};
const EditionCase kEditions[] = {
    {CalvetherEdition(), "carving-disk.vhdx", L"Load Default Items ", true, L"Pause button pressed",
     L"Resume button pressed"},
    {BrunsoltEdition(), "carving-disk.vhd", L"Load Default Items", false, L"Pause button pressed.",
     L"Resume button pressed."},
};

class RawRecoveryPage : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(fixtures::Ensure("carving_volumes.sh").empty()); }
    void TearDown() override
    {
        TheHold().Arm(-1);
    }

    // From the image page to the raw-recovery page for one volume of the disk.
    static void GoToRawPage(RawRun& run, const EditionCase& edition, const wchar_t* start, const wchar_t* end,
                            int row = 0)
    {
        Driver& driver = run.driver;
        driver.Press(res::image_page::kBrowse);
        driver.AnswerFileDialog(Utf8ToWide(fixtures::Path(edition.image)));
        driver.Press(res::image_page::kNext);
        driver.Press(res::scan_mode_page::kNext);
        driver.ClickListRow(vl::kList, row);
        if (driver.CheckState(vl::kCustomSettings) != BST_CHECKED)
            driver.Press(vl::kCustomSettings);
        driver.Type(vl::kStartSector, start);
        driver.Type(vl::kEndSector, end);
        driver.Choose(vl::kFileSystem, L"RAW");
        driver.Press(vl::kNext);
        ASSERT_EQ(driver.ShownPage(), res::kRawRecoveryPage);
    }

    static void GoToRawPage(RawRun& run, const EditionCase& edition, const DiskVolume& volume)
    {
        GoToRawPage(run, edition, volume.start, volume.end, volume.row);
    }

    // Parse, and the engine's closing box answered.
    static void ParseToTheEnd(Driver& driver)
    {
        driver.Press(rr::kParse);
        const MessageBoxSeen done = driver.AnswerMessageBox(IDOK);
        EXPECT_EQ(done.text, L"done..");
        EXPECT_EQ(done.owner, nullptr);
        EXPECT_EQ(done.caption, ApplicationName());
        driver.WaitForWorkers();
    }

    // What the engine lists for the raw volume with the default types: by
    // category, the items' names in order.
    static std::map<std::wstring, std::vector<std::wstring>> ExpectedItems(const char* raw)
    {
        const std::vector<std::uint8_t> volume = fixtures::ReadFileBytes(fixtures::Path(raw));
        MemoryDiskReader reader(volume);
        myJpg engine;
        for (const SettingsRecord& record : DefaultSettingsRecords())
            engine.AddSettingsRecord(record);
        engine.reader = &reader;
        engine.diskBytes = static_cast<INT64>(volume.size());
        // Its closing box is not the page's: nobody needs to answer it.
        const MessageBoxHandler page = SetMessageBoxHandler([](const MessageBoxRequest&) { return IDOK; });
        engine.RunRawScan();
        SetMessageBoxHandler(page);
        std::map<std::wstring, std::vector<std::wstring>> items;
        for (const FoundFile& file : engine.foundFiles) {
            const CarveType& type = engine.types[file.typeIndex];
            items[type.category].push_back(std::to_wstring(file.start) + L" ." + type.ext);
        }
        return items;
    }

    static std::vector<std::wstring> Texts(Driver& driver, HTREEITEM parent)
    {
        std::vector<std::wstring> texts;
        for (HTREEITEM item : driver.TreeChildren(rr::kTree, parent))
            texts.push_back(driver.TreeItem(rr::kTree, item).text);
        return texts;
    }
};

const std::vector<std::wstring> kCategories = {L"Pictures", L"Documents", L"Archives",
                                               L"Audio",    L"Videos",    L"Programs"};

TEST_F(RawRecoveryPage, ScansTheChosenVolumeAndListsItsFilesByCategory)
{
    for (const EditionCase& edition : kEditions) {
        SCOPED_TRACE(edition.image);
        results_road::Install(edition.edition);
        const auto expected = ExpectedItems(kFat32.raw);
        RawRun run;
        Driver& driver = run.driver;
        GoToRawPage(run, edition, kFat32);

        EXPECT_EQ(driver.Caption(), L"Quillmoor");
        EXPECT_EQ(driver.Text(rr::kStatus), L"Please select parse button to scan the default file.");
        EXPECT_EQ(driver.Text(rr::kLoadDefaultItems), edition.loadDefaultText);
        EXPECT_EQ(driver.CheckState(rr::kLoadDefaultItems), static_cast<WPARAM>(BST_CHECKED));
        const std::wstring settings = driver.Text(rr::kSettingsPath);
        EXPECT_EQ(settings, Utf8ToWide(RECOVERY_TEST_FOLDER) + L"/FileSetting.txt");
        for (int id : {rr::kProgress, rr::kPause, rr::kResume, rr::kStop, rr::kOutputFolder, rr::kBrowseOutputFolder})
            EXPECT_FALSE(driver.IsVisible(id)) << id;
        EXPECT_EQ(driver.ListColumns(rr::kFileList), (std::vector<std::wstring>{L"File(s) List"}));

        ParseToTheEnd(driver);
        EXPECT_EQ(driver.Text(rr::kStatus), kScanEnded);
        for (int id : {rr::kProgress, rr::kPause, rr::kResume, rr::kStop})
            EXPECT_FALSE(driver.IsVisible(id)) << id;
        EXPECT_TRUE(driver.IsEnabled(rr::kBack));
        EXPECT_FALSE(driver.IsEnabled(rr::kParse));
        EXPECT_EQ(driver.IsEnabled(rr::kSetting), edition.settingAfterScan);
        EXPECT_EQ(driver.ProgressRange(rr::kProgress), std::make_pair(0, kFat32.mib));
        EXPECT_EQ(driver.ProgressPosition(rr::kProgress), kFat32.mib);

        // The root, the categories in order of first appearance (the default
        // file is loaded twice: its copy's types never match first), each
        // with its count once it has files, and the files by offset.
        ASSERT_EQ(Texts(driver, nullptr), (std::vector<std::wstring>{L"RAW RECOVERY "}));
        const HTREEITEM root = driver.TreeChildren(rr::kTree).front();
        EXPECT_TRUE(driver.TreeItem(rr::kTree, root).expanded);
        std::vector<std::wstring> captions;
        for (const std::wstring& category : kCategories) {
            const auto found = expected.find(category);
            captions.push_back(found == expected.end()
                                   ? category
                                   : category + L" (" + std::to_wstring(found->second.size()) + L")");
        }
        EXPECT_EQ(Texts(driver, root), captions);
        const HTREEITEM pictures = driver.TreeChildren(rr::kTree, root).front();
        EXPECT_EQ(Texts(driver, pictures), expected.at(L"Pictures"));
        EXPECT_EQ(expected.at(L"Pictures").size(), 4u);

        // A category lists its files, each row holding its tree item; the
        // root and a file list nothing.
        driver.ClickTreeItem(rr::kTree, pictures);
        ASSERT_EQ(driver.ListRowCount(rr::kFileList), 4);
        const std::vector<HTREEITEM> files = driver.TreeChildren(rr::kTree, pictures);
        for (int row = 0; row < 4; ++row) {
            EXPECT_EQ(driver.ListRowTexts(rr::kFileList, row).front(), expected.at(L"Pictures")[row]);
            EXPECT_EQ(driver.ListRowData(rr::kFileList, row), reinterpret_cast<LPARAM>(files[row]));
        }
        driver.ClickTreeItem(rr::kTree, root);
        EXPECT_EQ(driver.ListRowCount(rr::kFileList), 0);
        driver.ClickTreeItem(rr::kTree, pictures, headless::TreePart::Button);
        driver.ClickTreeItem(rr::kTree, pictures);
        driver.ClickTreeItem(rr::kTree, files.front());
        EXPECT_EQ(driver.ListRowCount(rr::kFileList), 0);

        // Back goes to the volume list page; its Next opens a fresh page.
        driver.Press(rr::kBack);
        EXPECT_EQ(driver.ShownPage(), res::kVolumeListPage);
        driver.Press(vl::kNext);
        ASSERT_EQ(driver.ShownPage(), res::kRawRecoveryPage);
        EXPECT_TRUE(driver.IsEnabled(rr::kParse));
        EXPECT_EQ(driver.TreeItemCount(rr::kTree), 0);
    }
}

TEST_F(RawRecoveryPage, PauseAndResumeHoldTheScanAndStopEndsAPausedOne)
{
    const std::vector<std::wstring> pictures = ExpectedItems(kExt4.raw).at(L"Pictures");
    for (const EditionCase& edition : kEditions) {
        SCOPED_TRACE(edition.image);
        results_road::Install(edition.edition);
        {
            // Held before its files' window: Pause and Resume act on the
            // worker, which then scans the whole volume.
            TheHold().Arm(0);
            RawRun run;
            Driver& driver = run.driver;
            GoToRawPage(run, edition, kExt4);
            driver.Press(rr::kParse);
            const HANDLE worker = TheHold().WaitForHeldWorker();
            EXPECT_EQ(driver.Text(rr::kStatus), L"Processing.....");
            for (int id : {rr::kProgress, rr::kPause, rr::kResume, rr::kStop})
                EXPECT_TRUE(driver.IsVisible(id)) << id;
            EXPECT_FALSE(driver.IsEnabled(rr::kBack));
            EXPECT_FALSE(driver.IsEnabled(rr::kSetting));
            driver.Press(rr::kPause);
            EXPECT_EQ(driver.Text(rr::kStatus), edition.pauseStatus);
            driver.Press(rr::kResume);
            EXPECT_EQ(driver.Text(rr::kStatus), edition.resumeStatus);
            // Pause added a hold and Resume took it away: the test's own is left.
            EXPECT_EQ(ResumeThread(worker), 1u);
            EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, L"done..");
            driver.WaitForWorkers();
            const HTREEITEM root = driver.TreeChildren(rr::kTree).front();
            EXPECT_EQ(Texts(driver, driver.TreeChildren(rr::kTree, root).front()), pictures);
        }
        {
            // Paused, then stopped: Stop wakes the scan, which ends before
            // the window that holds the files.
            TheHold().Arm(0);
            RawRun run;
            Driver& driver = run.driver;
            GoToRawPage(run, edition, kExt4);
            driver.Press(rr::kParse);
            TheHold().WaitForHeldWorker();
            driver.Press(rr::kPause);
            driver.Press(rr::kStop);
            EXPECT_EQ(driver.Text(rr::kStatus), L"Stop button pressed.Please wait for the process to stop");
            EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, L"done..");
            driver.WaitForWorkers();
            EXPECT_EQ(driver.Text(rr::kStatus), kScanEnded);
            EXPECT_EQ(driver.ProgressPosition(rr::kProgress), kExt4.mib);
            const HTREEITEM root = driver.TreeChildren(rr::kTree).front();
            EXPECT_EQ(Texts(driver, root), kCategories);
            EXPECT_EQ(driver.TreeItemCount(rr::kTree), 1 + static_cast<int>(kCategories.size()));
        }
    }
}

TEST_F(RawRecoveryPage, ClosingAPausedScanLetsItEndBeforeThePageGoes)
{
    // Brunsolt's close leaves the image page's loop (Calvether's ends the
    // process at once).
    results_road::Install(BrunsoltEdition());
    TheHold().Arm(0);
    RawRun run;
    Driver& driver = run.driver;
    GoToRawPage(run, kEditions[1], kExt4);
    driver.Press(rr::kParse);
    TheHold().WaitForHeldWorker();
    driver.Press(rr::kPause);
    driver.Close();
    EXPECT_EQ(driver.AnswerMessageBox(IDYES).text, L"Do you want to Close Application ?");
    // The worker runs to its end, its last box included, before the page goes.
    EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, L"done..");
    EXPECT_EQ(run.session.Result(), -1);
}

TEST_F(RawRecoveryPage, ParseRefusesWhatItCannotScan)
{
    fixtures::TempDir dir("raw-page");
    fixtures::WriteFileBytes(dir / "short.txt", std::vector<std::uint8_t>(172, 0));
    // One type whose approximate size is -5.
    SettingsRecord negative = DefaultSettingsRecords().front();
    negative.index = 0;
    negative.approxSize = -5;
    const SettingsRecordBytes negativeBytes = EncodeSettingsRecord(negative);
    fixtures::WriteFileBytes(dir / "negative.txt", std::vector<std::uint8_t>(negativeBytes.begin(), negativeBytes.end()));
    const struct {
        const char* name;
        const wchar_t* end;         // of the custom volume
        bool loadDefault;
        std::wstring userFile;
        const wchar_t* box;
        bool backEnabled;
        bool browseEnabled;
    } cases[] = {
        {"a user file of 172 bytes", L"83967", true, Utf8ToWide(dir / "short.txt"), L"Please select a valid file..",
         true, true},
        {"a user file with a negative approximate size", L"83967", false, Utf8ToWide(dir / "negative.txt"),
         L"Please select a valid file..", true, true},
        {"a user file that cannot be opened", L"83967", true, Utf8ToWide(dir / "missing.txt"),
         L"Cannot open the selected file", true, true},
        {"no settings at all", L"83967", false, L"", L"Enter the info file first..", true, true},
        {"a volume of size 0", L"2000", true, L"", L"zero size volume..", true, true},
    };
    results_road::Install(CalvetherEdition());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawRun run;
        Driver& driver = run.driver;
        GoToRawPage(run, kEditions[0], L"2048", c.end);
        if (!c.loadDefault)
            driver.Press(rr::kLoadDefaultItems);
        driver.Type(rr::kSettingsPath, c.userFile);
        driver.Press(rr::kParse);
        EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, c.box);
        EXPECT_FALSE(driver.HasOpenRequest());
        EXPECT_EQ(driver.Text(rr::kStatus), kParseEnded);
        EXPECT_EQ(driver.IsEnabled(rr::kBack), c.backEnabled);
        EXPECT_FALSE(driver.IsEnabled(rr::kParse));
        EXPECT_FALSE(driver.IsEnabled(rr::kSetting));
        for (int id : {rr::kProgress, rr::kPause, rr::kResume, rr::kStop})
            EXPECT_FALSE(driver.IsVisible(id)) << id;
        EXPECT_EQ(driver.TreeItemCount(rr::kTree), 0);
    }
}

// The editor's Save with the fields typed so far.
MessageBoxSeen Save(Driver& driver)
{
    driver.Press(se::kSave);
    return driver.AnswerMessageBox(IDOK);
}

TEST_F(RawRecoveryPage, TheEditorAppendsRecordsThatALaterScanUses)
{
    fixtures::TempDir dir("signature-editor");
    const std::string file = dir / "mine.txt";
    std::vector<std::wstring> pngs;
    const auto expected = ExpectedItems(kExt4.raw);
    for (const std::wstring& name : expected.at(L"Pictures"))
        if (name.ends_with(L".png"))
            pngs.push_back(name.substr(0, name.size() - 3) + L"png1");
    results_road::Install(CalvetherEdition());
    RawRun run;
    Driver& driver = run.driver;
    GoToRawPage(run, kEditions[0], kExt4);
    driver.Press(rr::kSetting);
    ASSERT_EQ(driver.ShownPage(), res::kSignatureEditor);
    EXPECT_EQ(driver.Caption(), L"Quillmoor");
    EXPECT_EQ(driver.Tooltip(se::kSizeFieldOffsetHelp).substr(0, 38), L"if  the size of file is given in the h");
    EXPECT_EQ(driver.Tooltip(se::kOk), L"OK");

    EXPECT_EQ(Save(driver).text, L"Select valid file to save the entries.");
    driver.Press(se::kChooseFile);
    driver.CancelFileDialog();
    EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, L"File can not be created");
    driver.Press(se::kChooseFile);
    const FileDialogRequest request = driver.AnswerFileDialog(Utf8ToWide(file));
    EXPECT_FALSE(request.open);
    EXPECT_EQ(request.filters, (std::vector<std::pair<std::wstring, std::wstring>>{{L".Text Files (*.txt)", L"*txt"}}));
    EXPECT_EQ(request.flags, static_cast<DWORD>(0x800006));
    EXPECT_EQ(driver.Text(se::kFilePath), Utf8ToWide(file));

    // Refusals write nothing.
    EXPECT_EQ(Save(driver).text, L"extention length is zero..");
    driver.Type(se::kExtension, L"png12");
    EXPECT_EQ(Save(driver).text, L"signature length is zero..");
    driver.Type(se::kStartSignature, L"1,2,3,4,5,6,7,8,9,10,11");
    EXPECT_EQ(Save(driver).text, L"signature length is more than 10..");
    EXPECT_EQ(fixtures::FileSize(file), 0u);

    // The PNG type of the default set, by hand, twice under two categories.
    driver.Type(se::kStartSignature, L"0x89,0x50,,0x4E,0x47");
    driver.Type(se::kEndSignature, L"49,45,4E,44,AE,42,60,82");
    driver.Type(se::kSizeFieldOffset, L"0");
    driver.Type(se::kApproxSize, L"1048576");
    driver.Type(se::kCategory, L"Mine");
    EXPECT_EQ(Save(driver).text, L"everything initialized well.....");
    driver.Type(se::kCategory, L"Again");
    EXPECT_EQ(Save(driver).text, L"everything initialized well.....");
    const std::vector<std::uint8_t> written = fixtures::ReadFileBytes(file);
    ASSERT_EQ(written.size(), 2 * kSettingsRecordSize);
    const SettingsRecord first = DecodeSettingsRecord(written.data());
    const SettingsRecord second = DecodeSettingsRecord(written.data() + kSettingsRecordSize);
    EXPECT_EQ(first.index, 0);
    EXPECT_EQ(second.index, 1);
    EXPECT_EQ(RecordExtension(first), L"png1");
    EXPECT_EQ(first.extLen, 5);
    EXPECT_EQ(first.startLen, 4);
    EXPECT_EQ(std::vector<BYTE>(first.startSig.begin(), first.startSig.begin() + 4),
              (std::vector<BYTE>{0x89, 0x50, 0x4E, 0x47}));
    EXPECT_EQ(first.endLen, 8);
    EXPECT_EQ(first.sizeFieldOffset, -1);
    EXPECT_EQ(first.approxSize, 1048576);
    EXPECT_EQ(RecordCategory(second), L"Again");

    // A file of 256 records takes no more.
    std::vector<std::uint8_t> full;
    for (int i = 0; i < 256; ++i)
        full.insert(full.end(), written.begin(), written.begin() + kSettingsRecordSize);
    fixtures::WriteFileBytes(file, full);
    EXPECT_EQ(Save(driver).text, L"The file already holds 256 entries; choose another file..");
    EXPECT_EQ(fixtures::FileSize(file), full.size());
    fixtures::WriteFileBytes(file, written);

    // A write that fails is reported, not announced as done.
    driver.Press(se::kChooseFile);
    driver.AnswerFileDialog(L"/dev/full");
    EXPECT_EQ(Save(driver).text, L"The entry could not be written to the file..");

    driver.Press(se::kOk);
    ASSERT_EQ(driver.ShownPage(), res::kRawRecoveryPage);

    // Only the user's types, their categories in the file's order.
    driver.Press(rr::kLoadDefaultItems);
    driver.Type(rr::kSettingsPath, Utf8ToWide(file));
    ParseToTheEnd(driver);
    const HTREEITEM root = driver.TreeChildren(rr::kTree).front();
    EXPECT_EQ(Texts(driver, root), (std::vector<std::wstring>{L"Mine (2)", L"Again"}));
    EXPECT_EQ(Texts(driver, driver.TreeChildren(rr::kTree, root).front()), pngs);
}

} // namespace
