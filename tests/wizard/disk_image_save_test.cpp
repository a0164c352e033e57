// The scan-mode page's raw disk-image save, driven through the page with
// images made by qemu-img; qemu-img's own raw conversion is the oracle.
#include "wizard_test_support.h"

#include "support/fixtures.h"
#include "support/printers.h"

#include "imaging/file_read_seek_vhdx.h"
#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <climits>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace res::scan_mode_page;
using wizard_test::ImagePageRun;

constexpr UINT64 kMiB = 1u << 20;

std::wstring wide(const std::string& text) { return Utf8ToWide(text); }

std::string sha256Of(const std::string& path, UINT64 length = UINT64_MAX)
{
    std::ifstream in(path, std::ios::binary);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    std::vector<char> buffer(4 * kMiB);
    while (length > 0 && in) {
        in.read(buffer.data(), static_cast<std::streamsize>(std::min<UINT64>(buffer.size(), length)));
        const auto got = static_cast<std::size_t>(in.gcount());
        EVP_DigestUpdate(context, buffer.data(), got);
        length -= got;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(context, digest, &size);
    EVP_MD_CTX_free(context);
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < size; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

std::string expectedSha(const std::string& image)
{
    std::ifstream in(fixtures::Path(image + ".sha256"));
    std::string hex;
    in >> hex;
    return hex;
}

bool exists(const std::string& path) { return std::filesystem::exists(path); }

// The save reads ahead of its writing: what the page shows of a chunk
// comes a moment after the chunk after it was read.
bool waitForText(headless::Driver& driver, int id, const std::wstring& text)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (driver.Text(id) != text) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Reads of the save's reader wait here while the test acts at a known
// chunk; opening the image can run a step of the test first.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    int readsLetThrough = INT_MAX;
    int readsEntered = 0;
    std::function<void()> onOpen;

    void reset()
    {
        std::lock_guard<std::mutex> guard(lock);
        readsLetThrough = INT_MAX;
        readsEntered = 0;
        onOpen = nullptr;
    }
    void open()
    {
        std::lock_guard<std::mutex> guard(lock);
        readsLetThrough = INT_MAX;
        changed.notify_all();
    }
    // Waits until read number n (from 1) waits at the gate.
    bool reached(int n)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(30), [&] { return readsEntered >= n; });
    }
} g_gate;

class GatedVhdxReader : public FileReadSeekVHDX {
public:
    bool Open(const CString& path) override
    {
        if (g_gate.onOpen)
            g_gate.onOpen();
        return FileReadSeekVHDX::Open(path);
    }
    bool Read(void* buffer, UINT32 length) override
    {
        {
            std::unique_lock<std::mutex> guard(g_gate.lock);
            const int number = ++g_gate.readsEntered;
            g_gate.changed.notify_all();
            g_gate.changed.wait(guard, [&] { return number <= g_gate.readsLetThrough; });
        }
        return FileReadSeekVHDX::Read(buffer, length);
    }
};

// Calvether whose save reads through the gate.
const EditionProfile& GatedCalvether()
{
    static const EditionProfile profile = [] {
        EditionProfile gated = CalvetherEdition();
        gated.newImageReader = []() -> readWriteInterface* { return new GatedVhdxReader; };
        return gated;
    }();
    return profile;
}

// Opens the gate when the test leaves, so no save waits at it for ever.
struct GateOpener {
    ~GateOpener() { g_gate.open(); }
};

class DiskImageSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(fixtures::Ensure("raw_save_images.sh").empty());
        g_gate.reset();
    }

    // Chooses the image on the image page and goes to the scan-mode page.
    static void open(ImagePageRun& run, const std::string& image)
    {
        run.driver.Press(res::image_page::kBrowse);
        run.driver.AnswerFileDialog(wide(image));
        run.driver.Press(res::image_page::kNext);
        ASSERT_EQ(run.driver.ShownPage(), res::kScanModePage);
    }

    // Starts a save into `folder`: the space notice, then the folder.
    static void startSave(headless::Driver& driver, const std::string& folder)
    {
        const SaveControls& save = ActiveEdition().templates->save;
        if (driver.CheckState(kSaveDiskImage) != BST_CHECKED)
            driver.Press(kSaveDiskImage);
        driver.Press(save.saveImage);
        const auto notice = driver.AnswerMessageBox(IDOK);
        EXPECT_EQ(notice.text, L"Make sure you have sufficient disk space at saving location of Image File");
        EXPECT_EQ(notice.type, static_cast<UINT>(MB_ICONINFORMATION));
        const FolderDialogRequest request = driver.AnswerFolderDialog(wide(folder));
        EXPECT_EQ(request.title, L"Please choose a folder.");
        EXPECT_EQ(request.flags, 0x41u);
    }

    // After a save, however it ended: no reader, no disk size, the page
    // usable again.
    static void expectIdleAfterSave(headless::Driver& driver)
    {
        const SaveControls& save = ActiveEdition().templates->save;
        EXPECT_EQ(AppState().g_imageReader, nullptr);
        EXPECT_EQ(AppState().g_diskSectorCount, 0u);
        for (int id : {kNext, kBack, save.saveImage, static_cast<int>(kSaveDiskImage)})
            EXPECT_TRUE(driver.IsEnabled(id)) << "control " << id;
        EXPECT_FALSE(driver.IsVisible(kProgress));
        EXPECT_FALSE(driver.IsVisible(save.stop));
    }
};

TEST_F(DiskImageSave, TheImageIsTheSameAsQemuImgsRawConversion)
{
    const struct {
        const EditionProfile& edition;
        const char* image;
    } cases[] = {
        {CalvetherEdition(), "save2g.vhdx"},
        {BrunsoltEdition(), "save48m.vhd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        wizard_test::Install(c.edition);
        fixtures::TempDir out("disk-image");
        ImagePageRun run;
        auto& driver = run.driver;
        open(run, fixtures::Path(c.image));
        startSave(driver, out.path());
        driver.WaitForWorkers();

        const std::string saved = out / (std::string(c.image) + ".img");
        EXPECT_EQ(driver.Text(c.edition.templates->save.savePath), wide(saved));
        ASSERT_TRUE(exists(saved));
        EXPECT_EQ(sha256Of(saved), expectedSha(c.image));
        // What the image does not store stays a hole in the raw image: it
        // takes no more space than the image file.
        struct stat info {};
        ASSERT_EQ(::stat(saved.c_str(), &info), 0);
        EXPECT_LE(static_cast<UINT64>(info.st_blocks) * 512, fixtures::FileSize(fixtures::Path(c.image)));
        EXPECT_EQ(driver.Text(kStatus), c.edition.imageSavedText);
        EXPECT_FALSE(driver.HasOpenRequest());
        expectIdleAfterSave(driver);
    }
}

TEST_F(DiskImageSave, ASecondSaveIntoTheSameFolderTakesTheNextNumber)
{
    wizard_test::Install(CalvetherEdition());
    fixtures::TempDir in("disk-image-in");
    fixtures::TempDir out("disk-image");
    std::filesystem::copy_file(fixtures::Path("save12m.vhdx"), in / "disk.vhdx");
    ImagePageRun run;
    auto& driver = run.driver;
    open(run, in / "disk.vhdx");
    for (const char* name : {"disk.vhdx.img", "1disk.vhdx.img"}) {
        SCOPED_TRACE(name);
        startSave(driver, out.path() + "/");
        driver.WaitForWorkers();
        EXPECT_EQ(driver.Text(kCalvetherSaveControls.savePath), wide(out / name));
        EXPECT_EQ(sha256Of(out / name), expectedSha("save12m.vhdx"));
        // 12 MiB in sectors; the bar moved at 10 MiB, not at the end.
        EXPECT_EQ(driver.ProgressRange(kProgress), std::make_pair(0, 24576));
        EXPECT_EQ(driver.ProgressPosition(kProgress), 20480);
        expectIdleAfterSave(driver);
    }
    EXPECT_EQ(sha256Of(out / "disk.vhdx.img"), expectedSha("save12m.vhdx")) << "the first image stays";
}

TEST(DiskImageFileName, TheImagesNameWithTheFirstFreeNumberInFront)
{
    fixtures::TempDir out("disk-image-name");
    const CString folder = CString((out.path() + "/").c_str());
    const struct {
        const wchar_t* imagePath;
        std::vector<std::string> existing;
        std::string name;
    } cases[] = {
        {L"/images/disk.vhdx", {}, "disk.vhdx.img"},
        {L"/images/disk.vhdx", {"disk.vhdx.img"}, "1disk.vhdx.img"},
        {L"/images/disk.vhdx", {"disk.vhdx.img", "1disk.vhdx.img", "3disk.vhdx.img"}, "2disk.vhdx.img"},
        // The part of an image being saved, or kept from a stopped save.
        {L"/images/disk.vhdx", {"disk.vhdx.img.part"}, "1disk.vhdx.img"},
        {L"/disk.vhd", {"disk.vhd.img"}, "1disk.vhd.img"},
        // A path naming no folder.
        {L"disk.vhdx", {}, "Recovered_diskimg.img"},
        {L"disk.vhdx", {"Recovered_diskimg.img"}, "1Recovered_diskimg.img"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& name : c.existing)
            fixtures::WriteFileBytes(out / name, {});
        EXPECT_EQ(DiskImageFileName(folder, c.imagePath), CString((out / c.name).c_str()));
        for (const auto& name : c.existing)
            std::filesystem::remove(out / name);
    }
}

TEST_F(DiskImageSave, CancellingTheFolderDialogStartsNothing)
{
    wizard_test::Install(CalvetherEdition());
    fixtures::TempDir out("disk-image");
    ImagePageRun run;
    auto& driver = run.driver;
    open(run, fixtures::Path("save12m.vhdx"));
    driver.Press(kSaveDiskImage);
    driver.Press(kCalvetherSaveControls.saveImage);
    driver.AnswerMessageBox(IDOK);
    driver.CancelFolderDialog();
    driver.WaitForWorkers();
    EXPECT_FALSE(driver.HasOpenRequest());
    EXPECT_EQ(driver.Text(kCalvetherSaveControls.savePath), L"");
    EXPECT_TRUE(driver.IsEnabled(kNext));
    EXPECT_TRUE(std::filesystem::is_empty(out.path()));
}

// A folder on a volume that cannot hold the image: the message before any
// byte of the disk is copied, and no file left behind.
TEST_F(DiskImageSave, AFolderTooSmallForTheImageGetsTheDiskSpaceMessageFirst)
{
    fixtures::SmallTmpfs out("disk-image-small", 4 * kMiB);
    if (!out.Mounted())
        GTEST_SKIP() << out.Failure();

    wizard_test::Install(CalvetherEdition());
    ImagePageRun run;
    auto& driver = run.driver;
    open(run, fixtures::Path("save12m.vhdx"));
    startSave(driver, out.path());
    const auto box = driver.AnswerMessageBox(IDOK);
    EXPECT_EQ(box.text, L"Insufficient Disk Space in saving Location");
    EXPECT_EQ(box.caption, L"Quillmoor");
    driver.WaitForWorkers();

    EXPECT_TRUE(std::filesystem::is_empty(out.path()));
    EXPECT_EQ(driver.Text(kStatus), L"Choose any one of the mode and click next....") << "no chunk was saved";
    expectIdleAfterSave(driver);
}

TEST_F(DiskImageSave, StopLeavesThePartialImageAndSaysItIsIncomplete)
{
    wizard_test::Install(GatedCalvether());
    fixtures::TempDir out("disk-image");
    ImagePageRun run;
    GateOpener opener;
    auto& driver = run.driver;
    open(run, fixtures::Path("save12m.vhdx"));
    g_gate.readsLetThrough = 1;
    startSave(driver, out.path());
    ASSERT_TRUE(g_gate.reached(2)) << "the save never read its second chunk";

    // Saving: the first chunk is in, the page is held.
    EXPECT_TRUE(waitForText(driver, kStatus, L"5 MB of 12 MB or 0.004883 GB of 0.011719 GB Saved"))
        << WideToUtf8(driver.Text(kStatus));
    EXPECT_EQ(driver.ProgressRange(kProgress), std::make_pair(0, 24576));
    EXPECT_EQ(driver.ProgressPosition(kProgress), 0) << "the bar moves every 10 MiB";
    for (int id : {kNext, kBack, kCalvetherSaveControls.saveImage, static_cast<int>(kSaveDiskImage)})
        EXPECT_FALSE(driver.IsEnabled(id)) << "control " << id;
    EXPECT_TRUE(driver.IsVisible(kProgress));
    // Until it is whole, the image is only its part.
    const std::string saved = out / "save12m.vhdx.img";
    EXPECT_FALSE(exists(saved));
    EXPECT_TRUE(exists(saved + ".part"));

    driver.Press(kCalvetherSaveControls.stop);
    const auto question = driver.AnswerMessageBox(IDYES);
    EXPECT_EQ(question.text, L"Are you sure to stop the running process?");
    EXPECT_EQ(question.type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    g_gate.open();
    driver.WaitForWorkers();

    // The chunk being read when Stop came is the last one saved; the part
    // keeps its name, and the page says which file it is.
    EXPECT_FALSE(exists(saved));
    ASSERT_EQ(fixtures::FileSize(saved + ".part"), 10 * kMiB);
    EXPECT_EQ(sha256Of(saved + ".part"), sha256Of(fixtures::Path("save12m.vhdx.qemu.raw"), 10 * kMiB));
    EXPECT_EQ(driver.Text(kStatus), L"Image not saved completely, the partial image file is kept: " + wide(saved) + L".part");
    expectIdleAfterSave(driver);
}

// A Yes to the stop question that comes after the save ended must not end
// the next save.
TEST_F(DiskImageSave, ALateYesToStopDoesNotEndTheNextSave)
{
    wizard_test::Install(GatedCalvether());
    fixtures::TempDir out("disk-image");
    ImagePageRun run;
    GateOpener opener;
    auto& driver = run.driver;
    open(run, fixtures::Path("save12m.vhdx"));
    g_gate.readsLetThrough = 2;
    startSave(driver, out.path());
    ASSERT_TRUE(g_gate.reached(3)) << "the save never read its last chunk";
    driver.Press(kCalvetherSaveControls.stop);
    EXPECT_EQ(driver.NextMessageBox().text, L"Are you sure to stop the running process?");
    g_gate.open();
    driver.WaitForWorkers();
    driver.AnswerMessageBox(IDYES);
    EXPECT_EQ(driver.Text(kStatus), CalvetherEdition().imageSavedText);

    startSave(driver, out.path());
    driver.WaitForWorkers();
    EXPECT_EQ(driver.Text(kStatus), CalvetherEdition().imageSavedText);
    EXPECT_EQ(fixtures::FileSize(out / "1save12m.vhdx.img"), 12 * kMiB);
    EXPECT_EQ(sha256Of(out / "1save12m.vhdx.img"), expectedSha("save12m.vhdx"));
}

// A file that appears under the chosen name, or under its part's name,
// after the name was chosen is never overwritten: the save takes the next
// number.
TEST_F(DiskImageSave, AFileThatAppearsUnderTheChosenNameIsKept)
{
    for (const char* appearing : {"save12m.vhdx.img", "save12m.vhdx.img.part"}) {
        SCOPED_TRACE(appearing);
        g_gate.reset();
        wizard_test::Install(GatedCalvether());
        fixtures::TempDir out("disk-image");
        const std::string taken = out / appearing;
        g_gate.onOpen = [&] { fixtures::WriteFileBytes(taken, {'m', 'i', 'n', 'e'}); };
        ImagePageRun run;
        auto& driver = run.driver;
        open(run, fixtures::Path("save12m.vhdx"));
        startSave(driver, out.path());
        driver.WaitForWorkers();
        EXPECT_EQ(fixtures::ReadFileBytes(taken), (std::vector<std::uint8_t>{'m', 'i', 'n', 'e'}));
        EXPECT_EQ(driver.Text(kCalvetherSaveControls.savePath), wide(out / "1save12m.vhdx.img"));
        EXPECT_EQ(sha256Of(out / "1save12m.vhdx.img"), expectedSha("save12m.vhdx"));
        EXPECT_FALSE(exists(out / "1save12m.vhdx.img.part"));
        EXPECT_EQ(driver.Text(kStatus), CalvetherEdition().imageSavedText);
    }
}

// A VHD whose footer claims more disk than its block table maps: the save
// ends at the first chunk it cannot read, says the image is incomplete and
// leaves only what was saved.
TEST_F(DiskImageSave, AChunkThatCannotBeReadEndsTheSaveWithAPartialImage)
{
    wizard_test::Install(BrunsoltEdition());
    fixtures::TempDir in("disk-image-in");
    fixtures::TempDir out("disk-image");
    auto image = fixtures::ReadFileBytes(fixtures::Path("save48m.vhd"));
    const UINT64 claimed = 64 * kMiB;
    for (int i = 0; i < 8; ++i)
        image.at(48 + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(claimed >> (56 - 8 * i));
    fixtures::WriteFileBytes(in / "long.vhd", image);

    ImagePageRun run;
    auto& driver = run.driver;
    open(run, in / "long.vhd");
    startSave(driver, out.path());
    driver.WaitForWorkers();
    EXPECT_FALSE(driver.HasOpenRequest()) << "a failed read shows no message";
    // The table maps 25 blocks of 2 MiB: 10 whole chunks of 5 MiB.
    const std::string saved = out / "long.vhd.img.part";
    EXPECT_FALSE(exists(out / "long.vhd.img"));
    ASSERT_EQ(fixtures::FileSize(saved), 50 * kMiB);
    EXPECT_EQ(sha256Of(saved, 48 * kMiB + 1536), expectedSha("save48m.vhd"));
    EXPECT_EQ(driver.Text(kStatus), L"Image not saved completely, the partial image file is kept: " + wide(saved));
    expectIdleAfterSave(driver);
}

// Brunsolt saves only an image chosen in "Dynamic Disk" mode.
TEST_F(DiskImageSave, BrunsoltWithAFixedDiskHasNoReaderToSaveWith)
{
    wizard_test::Install(BrunsoltEdition());
    ASSERT_FALSE(fixtures::Ensure("raw_save_images.sh").empty());
    fixtures::TempDir out("disk-image");
    ImagePageRun run;
    auto& driver = run.driver;
    driver.Press(res::image_page::kFixedDisk);
    open(run, fixtures::Path("fixed4m.vhd"));
    startSave(driver, out.path());
    const auto box = driver.AnswerMessageBox(IDOK);
    EXPECT_EQ(box.text, L"Information lost, please click Back button and parse again");
    driver.WaitForWorkers();
    EXPECT_TRUE(std::filesystem::is_empty(out.path()));
    EXPECT_TRUE(driver.IsEnabled(kNext));
    EXPECT_TRUE(driver.IsEnabled(kBrunsoltSaveControls.saveImage));
}

} // namespace
