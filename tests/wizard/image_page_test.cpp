// The image page, driven by dialog and control identifier with real VHDX
// images made by qemu-img.
#include "wizard_test_support.h"

#include "support/fixtures.h"
#include "support/printers.h"

#include "platform/win32/text_encoding.h"
#include "wizard/page_pointers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>

namespace {

using namespace res::image_page;
using wizard_test::ImagePageRun;

// Turns a UTF-8 path into the wide text the file dialog answer and the page's statics use.
std::wstring wide(const std::string& text) { return Utf8ToWide(text); }

class ImagePage : public ::testing::Test {
protected:
    void SetUp() override
    {
        wizard_test::Install(CalvetherEdition());
        // Every VHDX test reads images made by vhdx_images.sh; an empty result from Ensure stops
        // the test before any page is made.
        ASSERT_FALSE(fixtures::Ensure("vhdx_images.sh").empty());
    }

    // Browse and choose a file; the page may answer with a box, which the
    // caller then handles.
    static void choose(headless::Driver& driver, const std::string& path)
    {
        // The driver answers the file dialog that Browse opens, so the page then reads the chosen
        // file as if the user had picked it.
        driver.Press(kBrowse);
        driver.AnswerFileDialog(wide(path));
    }

    static void expectInformationShown(headless::Driver& driver, bool shown)
    {
        // Each identifier in kInformationStatics is checked on its own, and the streamed id names
        // the one that fails.
        for (int id : kInformationStatics)
            EXPECT_EQ(driver.IsVisible(id), shown) << "static " << id;
    }
};

// Where a VHDX keeps a metadata item: the file offset of the item whose
// entry carries `guid`, found through the region and metadata tables.
std::size_t metadataItemEntry(const std::vector<std::uint8_t>& image, const std::array<std::uint8_t, 16>& guid,
                              std::size_t* itemOffset)
{
    // Little-endian read of `bytes` bytes at `at`, built from the highest byte down: bytes 10 00
    // give 16. at() throws past the image's end.
    auto le = [&](std::size_t at, int bytes) {
        std::uint64_t value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = (value << 8) | image.at(at + static_cast<std::size_t>(i));
        return value;
    };
    const std::array<std::uint8_t, 16> metadataRegion = {0x06, 0xA2, 0x7C, 0x8B, 0x90, 0x47, 0x9A, 0x4B,
                                                         0xB8, 0xFE, 0x57, 0x5F, 0x05, 0x0F, 0x88, 0x6E};
    // If no region entry matches, `metadata` stays 0 and the table below is read from the file's
    // start. When several entries match, the last one wins, because the loop does not stop early.
    std::size_t metadata = 0;
    // The entry count is the 4-byte word at 0x30008. Entries start at 0x30010, are 32 bytes each,
    // begin with a 16-byte identifier and hold an 8-byte file offset at +16.
    for (std::uint64_t i = 0; i < le(0x30008, 4); ++i) {
        const std::size_t entry = 0x30010 + static_cast<std::size_t>(i) * 32;
        if (std::memcmp(&image.at(entry), metadataRegion.data(), 16) == 0)
            metadata = static_cast<std::size_t>(le(entry + 16, 8));
    }
    // The metadata table keeps its 2-byte entry count at +10. Its 32-byte entries start at +32,
    // each with a 16-byte identifier and a 4-byte offset at +16 that counts from the table's
    // start.
    const auto count = le(metadata + 10, 2);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::size_t entry = metadata + 32 + static_cast<std::size_t>(i) * 32;
        if (std::memcmp(&image.at(entry), guid.data(), 16) == 0) {
            *itemOffset = metadata + static_cast<std::size_t>(le(entry + 16, 4));
            // Returns the entry's own offset, so callers can damage the offset field; the item's
            // file offset goes back through `itemOffset`.
            return entry;
        }
    }
    // `itemOffset` is left unchanged here, so callers initialise it before the call.
    ADD_FAILURE() << "metadata item not found";
    return 0;
}

// Looked up with metadataItemEntry. The differencing test sets a flag in the item this names, and
// a damage case corrupts the entry of the next one.
constexpr std::array<std::uint8_t, 16> kFileParameters = {0x37, 0x67, 0xA1, 0xCA, 0x36, 0xFA, 0x43, 0x4D,
                                                          0xB3, 0xB6, 0x33, 0xF0, 0xAA, 0x44, 0xE7, 0x6B};
constexpr std::array<std::uint8_t, 16> kVirtualDiskSize = {0x24, 0x42, 0xA5, 0x2F, 0x1B, 0xCD, 0x76, 0x48,
                                                           0xB2, 0x11, 0x5D, 0xBE, 0xD8, 0x3B, 0xF4, 0xB8};

TEST_F(ImagePage, OpensWithItsInformationHiddenAndItsFrameSetUp)
{
    ImagePageRun run;
    auto& driver = run.driver;
    // A fresh page shows the image page with its information statics hidden but their group box
    // visible, the path edit disabled and the disk-type choices and EXIT button hidden.
    EXPECT_EQ(driver.ShownPage(), res::kImagePage);
    EXPECT_EQ(driver.Caption(), L"Quillmoor");
    expectInformationShown(driver, false);
    EXPECT_TRUE(driver.IsVisible(kInformationGroup));
    EXPECT_FALSE(driver.IsEnabled(kPathEdit));
    EXPECT_FALSE(driver.IsVisible(kDynamicDisk));
    EXPECT_FALSE(driver.IsVisible(kFixedDisk));
    EXPECT_FALSE(driver.IsVisible(res::kExitButton));
    EXPECT_EQ(driver.Text(kNext), L"Next");
    EXPECT_EQ(driver.Tooltip(kNext), L"Next");
    EXPECT_EQ(driver.Image(kNext), static_cast<int>(res::kNextImage));
    EXPECT_EQ(driver.Tooltip(res::kHelpButton), L"Help");
    // The help button's menu is compared in full, including the order of its items.
    EXPECT_EQ(driver.Items(res::kHelpButton), (std::vector<std::wstring>{L"Help", L"Software Homepage", L"About"}));
}

TEST_F(ImagePage, ShowsTheFormatVersionAndSizeOfAVhdx)
{
    const struct {
        const char* file;
        const wchar_t* size;
        UINT64 sectors;
    } cases[] = {
        {"vhdx2g.vhdx", L"2048 MB", 2ull << 21},
        {"vhdx6g.vhdx", L"6144 MB", 6ull << 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ImagePageRun run;
        auto& driver = run.driver;
        driver.Press(kBrowse);
        const FileDialogRequest dialog = driver.AnswerFileDialog(wide(fixtures::Path(c.file)));
        EXPECT_TRUE(dialog.open);
        // The dialog must be an open dialog owned by the page, offering one filter whose pattern
        // is "*vhdx".
        EXPECT_EQ(dialog.flags, 0x801006u);
        ASSERT_EQ(dialog.filters.size(), 1u);
        EXPECT_EQ(dialog.filters[0].first, L".VHDX Files (*.vhdx)");
        EXPECT_EQ(dialog.filters[0].second, L"*vhdx");
        EXPECT_EQ(dialog.owner, run.page.m_hWnd);

        EXPECT_FALSE(driver.HasOpenRequest()) << "no message for a sound image";
        EXPECT_EQ(driver.Text(kVersionValue), L"1");
        EXPECT_EQ(driver.Text(kSizeValue), c.size);
        // A VHDX has no CHS geometry on this page, so all three geometry statics read N/A.
        EXPECT_EQ(driver.Text(kSectorsValue), L"N/A");
        EXPECT_EQ(driver.Text(kHeadsValue), L"N/A");
        EXPECT_EQ(driver.Text(kCylindersValue), L"N/A");
        expectInformationShown(driver, true);
        EXPECT_EQ(driver.Text(kPathEdit), wide(fixtures::Path(c.file)));
        EXPECT_EQ(run.page.imagePath, CString(fixtures::Path(c.file).c_str()));
        // The type and page identifier are recorded as they stand. The refusal test expects the
        // same identifier, 142, after a rejected name.
        EXPECT_EQ(run.page.imageType, 1);
        EXPECT_EQ(AppState().g_diskSectorCount, c.sectors);
        EXPECT_EQ(AppState().g_imagePageId, 142u);
        // A successful header read leaves no shared reader behind.
        EXPECT_EQ(AppState().g_imageReader, nullptr) << "no reader stays after a header read";
    }
}

TEST_F(ImagePage, ADifferencingVhdxShowsItsSizeAndThenTheNotice)
{
    fixtures::TempDir dir("image-page");
    auto image = fixtures::ReadFileBytes(fixtures::Path("vhdx2g.vhdx"));
    std::size_t item = 0;
    // Only the item's offset is used; the flags word sits 4 bytes into the file-parameters item.
    metadataItemEntry(image, kFileParameters, &item);
    image.at(item + 4) |= 0x2;  // the flags word: has a parent
    const std::string path = dir / "child.vhdx";
    fixtures::WriteFileBytes(path, image);

    ImagePageRun run;
    auto& driver = run.driver;
    choose(driver, path);
    // NextMessageBox sees the notice without answering it, so the size check below proves the size
    // was written while the box was still open.
    const auto box = driver.NextMessageBox();
    EXPECT_EQ(box.text, L"This is a differencing VHDX.");
    EXPECT_EQ(box.caption, L"Quillmoor");
    EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(driver.Text(kSizeValue), L"2048 MB") << "the size is shown before the notice";
    driver.AnswerMessageBox(IDOK);
    expectInformationShown(driver, true);
    EXPECT_EQ(AppState().g_imageReader, nullptr);
}

// Headers that do not hold together are refused with the reader's message,
// never read past what the file holds.
TEST_F(ImagePage, HostileHeadersShowTheReadersMessage)
{
    const struct {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    } cases[] = {
        {"both region tables without signature",
         [](auto& image) {
             image.at(0x30000) = 0;
             image.at(0x40000) = 0;
         }},
        {"cut short before the region tables", [](auto& image) { image.resize(0x30000); }},
        {"a region table with more entries than it holds",
         [](auto& image) {
             // Sets the 4-byte entry count at table+8 to 0xFFFFFFFF in both copies; it is the same
             // word metadataItemEntry reads at 0x30008.
             for (std::size_t table : {0x30000u, 0x40000u})
                 for (int i = 0; i < 4; ++i)
                     image.at(table + 8 + i) = 0xFF;
         }},
        {"the size item beyond its region",
         [](auto& image) {
             std::size_t item = 0;
             const std::size_t entry = metadataItemEntry(image, kVirtualDiskSize, &item);
             // The item's 4-byte offset becomes 0xFFFFFFFF, far past both the metadata region and
             // the file.
             for (int i = 0; i < 4; ++i)
                 image.at(entry + 16 + i) = 0xFF;
         }},
    };
    fixtures::TempDir dir("image-page");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the untouched fixture, so only that case's damage is in the file.
        auto image = fixtures::ReadFileBytes(fixtures::Path("vhdx2g.vhdx"));
        c.damage(image);
        const std::string path = dir / "damaged.vhdx";
        fixtures::WriteFileBytes(path, image);

        ImagePageRun run;
        choose(run.driver, path);
        const auto box = run.driver.AnswerMessageBox(IDOK);
        EXPECT_EQ(box.text, L"Region entry corrupt");
        EXPECT_EQ(box.caption, L"Quillmoor");
        expectInformationShown(run.driver, false);
        // A refusal, unlike a successful read, leaves the shared reader in place.
        EXPECT_NE(AppState().g_imageReader, nullptr) << "the unopened reader stays for the later pages";
    }
}

// Whatever makes the header read fail, nothing of the image chosen before
// stays: not its numbers on the page, not its disk size.
TEST_F(ImagePage, AFailedHeaderReadForgetsTheEarlierImage)
{
    fixtures::TempDir dir("image-page");
    auto damaged = fixtures::ReadFileBytes(fixtures::Path("vhdx2g.vhdx"));
    damaged.at(0x30000) = 0;
    damaged.at(0x40000) = 0;
    fixtures::WriteFileBytes(dir / "zeroed.vhdx", damaged);
    const struct {
        std::string path;
        const wchar_t* box;  // nullptr: none
    } cases[] = {
        {dir / "zeroed.vhdx", L"Region entry corrupt"},
        {dir / "image.vhd", L"Please select valid vhdx file to continue the recovery process."},
        {dir / "gone.vhdx", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ImagePageRun run;
        auto& driver = run.driver;
        // Loading the 6 GB image first gives the failing read something to forget. The two ASSERTs
        // confirm it was loaded.
        choose(driver, fixtures::Path("vhdx6g.vhdx"));
        ASSERT_EQ(driver.Text(kSizeValue), L"6144 MB");
        ASSERT_EQ(AppState().g_diskSectorCount, 6ull << 21);

        // image.vhd and gone.vhdx are never written to the temp folder. The first is refused for
        // its name with a box; the second does not exist and fails without a box.
        choose(driver, c.path);
        if (c.box != nullptr) {
            EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, c.box);
        }
        EXPECT_FALSE(driver.HasOpenRequest());
        expectInformationShown(driver, false);
        for (int id : {kVersionValue, kSizeValue, kSectorsValue, kHeadsValue, kCylindersValue})
            EXPECT_EQ(driver.Text(id), L"") << "static " << id;
        // The sector count drops from 6 << 21 to 0 whichever way the read failed.
        EXPECT_EQ(AppState().g_diskSectorCount, 0u);
    }
}

TEST_F(ImagePage, AFileThatCannotBeReadHidesTheEarlierImagesInformation)
{
    fixtures::TempDir dir("image-page");
    ImagePageRun run;
    auto& driver = run.driver;
    choose(driver, fixtures::Path("vhdx2g.vhdx"));
    expectInformationShown(driver, true);

    choose(driver, dir / "gone.vhdx");
    EXPECT_FALSE(driver.HasOpenRequest());
    expectInformationShown(driver, false);
    EXPECT_EQ(AppState().g_diskSectorCount, 0u);
    // The failed path still stays in the edit, even though the information is hidden.
    EXPECT_EQ(driver.Text(kPathEdit), wide(dir / "gone.vhdx"));
}

TEST_F(ImagePage, ANameNotEndingInVhdxIsRefused)
{
    ImagePageRun run;
    // The path need not exist, because the name alone is refused.
    choose(run.driver, "/images/disk.vhd");
    const auto box = run.driver.AnswerMessageBox(IDOK);
    EXPECT_EQ(box.text, L"Please select valid vhdx file to continue the recovery process.");
    EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONINFORMATION));
    expectInformationShown(run.driver, false);
    EXPECT_EQ(AppState().g_imagePageId, 142u);
}

TEST_F(ImagePage, CancellingTheFileDialogKeepsWhatWasShown)
{
    ImagePageRun run;
    auto& driver = run.driver;
    choose(driver, fixtures::Path("vhdx6g.vhdx"));
    // The test clears imageType so the check below shows Browse sets it back to 1 even when the
    // dialog is cancelled.
    run.page.imageType = 0;
    driver.Press(kBrowse);
    driver.CancelFileDialog();
    EXPECT_EQ(run.page.imageType, 1);
    EXPECT_EQ(driver.Text(kPathEdit), wide(fixtures::Path("vhdx6g.vhdx")));
    // The path and size from the earlier choice survive the cancelled dialog.
    EXPECT_EQ(driver.Text(kSizeValue), L"6144 MB");
    expectInformationShown(driver, true);
}

TEST_F(ImagePage, NextNeedsAPathThatExists)
{
    ImagePageRun run;
    auto& driver = run.driver;
    driver.Press(kNext);
    const auto box = driver.AnswerMessageBox(IDOK);
    EXPECT_EQ(box.text, L"Please select valid path to continue the recovery process.");
    // No path chosen: the box appears and no scan-mode page is made or shown.
    EXPECT_EQ(run.page.scanModePagesMade, 0);
    EXPECT_EQ(driver.ShownPage(), res::kImagePage);
}

TEST_F(ImagePage, BrowseThenNextShowsTheNextPageAndHidesThisOne)
{
    ImagePageRun run;
    auto& driver = run.driver;
    choose(driver, fixtures::Path("vhdx2g.vhdx"));
    driver.Press(kNext);
    // Next makes exactly one scan-mode page, a child of the image page, and records this page as
    // its previous page.
    EXPECT_EQ(run.page.scanModePagesMade, 1);
    EXPECT_EQ(driver.ShownPage(), res::kScanModePage);
    EXPECT_FALSE(IsWindowVisible(run.page.m_hWnd));
    EXPECT_EQ(GetParent(driver.ShownWindow()), run.page.m_hWnd) << "the next page is the image page's";
    ASSERT_NE(g_pDriveParsingModes, nullptr);
    EXPECT_EQ(g_pDriveParsingModes->m_hWnd, driver.ShownWindow());
    EXPECT_EQ(g_pDriveParsingModes->prevPageId, res::kImagePage);
}

// Enter would press the hidden EXIT button and Escape would close; the
// page drops both.
TEST_F(ImagePage, EnterAndEscapeDoNothing)
{
    ImagePageRun run;
    auto& driver = run.driver;
    // Both keys go to the page; neither may open a box, end the session or change the page.
    driver.Key(VK_RETURN);
    driver.Key(VK_ESCAPE);
    EXPECT_FALSE(driver.HasOpenRequest());
    EXPECT_FALSE(run.session.Ended());
    EXPECT_EQ(driver.ShownPage(), res::kImagePage);
}

TEST_F(ImagePage, TheCloseBoxEndsThePageOnlyOnYes)
{
    ImagePageRun run;
    auto& driver = run.driver;
    driver.Close();
    // Answering No keeps the page open and opens no address.
    const auto question = driver.AnswerMessageBox(IDNO);
    EXPECT_EQ(question.text, L"Do you want to Close Application ?");
    EXPECT_EQ(question.caption, L"Quillmoor");
    EXPECT_EQ(question.type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_FALSE(run.session.Ended());
    EXPECT_TRUE(driver.OpenedAddresses().empty());

    driver.Close();
    driver.AnswerMessageBox(IDYES);
    // Yes ends the session with IDCANCEL and opens the home page address exactly once.
    EXPECT_EQ(run.session.Result(), IDCANCEL);
    EXPECT_EQ(driver.OpenedAddresses(), (std::vector<std::wstring>{res::kHomePageAddress}));
}

TEST_F(ImagePage, TheHiddenExitButtonEndsThePage)
{
    ImagePageRun run;
    // The EXIT button is hidden, so its click is sent as a WM_COMMAND on the user-interface
    // thread; the result IDOK differs from the close box's IDCANCEL.
    ui::RunOnUiThread([&] { run.page.SendMessage(WM_COMMAND, MAKEWPARAM(res::kExitButton, BN_CLICKED)); });
    EXPECT_EQ(run.session.Result(), IDOK);
}

} // namespace
