// The image information of VDI and VMDK images, shown on an image page
// object (no page of either edition offers these formats), with images
// made by qemu-img.
#include "wizard_test_support.h"

#include "support/fixtures.h"
#include "support/printers.h"

#include "imaging/file_read_seek_vdi.h"
#include "platform/win32/text_encoding.h"
#include "wizard/image_information.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>

namespace {

using namespace res::image_page;
using wizard_test::ImagePageRun;

class ImageInformation : public ::testing::Test {
protected:
    // Each test reads files that the disk_images.sh script produces, so an empty result from
    // Ensure stops the test before any page is made.
    void SetUp() override { ASSERT_FALSE(fixtures::Ensure("disk_images.sh").empty()); }

    // Runs a reading as a caller off the user-interface thread would, so
    // its message boxes can be answered.
    static std::future<bool> readOn(ImagePageRun& run, bool (*read)(const CString&, VhdInputDialog*),
                                    const std::string& path)
    {
        // The lambda holds `run` by reference, so each caller takes the future's result before its
        // ImagePageRun goes out of scope. The page's address is the VhdInputDialog the reading
        // fills in.
        return std::async(std::launch::async, [&run, read, path] { return read(CString(path.c_str()), &run.page); });
    }

    static std::vector<std::wstring> shown(headless::Driver& driver)
    {
        // The order matches the `shown` column of the cases: version, size, sectors, heads,
        // cylinders. A vector of five empty strings therefore means every static is blank.
        return {driver.Text(kVersionValue), driver.Text(kSizeValue), driver.Text(kSectorsValue),
                driver.Text(kHeadsValue), driver.Text(kCylindersValue)};
    }

    static void putLe32(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t value)
    {
        // Writes `value` least significant byte first, so 1040 (0x410) becomes 10 04 00 00. at()
        // throws if the four bytes would run past the image.
        for (int i = 0; i < 4; ++i)
            image.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> (8 * i));
    }
};

TEST_F(ImageInformation, AVdiHeaderShowsItsVersionSizeAndGeometry)
{
    wizard_test::Install(CalvetherEdition());
    fixtures::TempDir dir("image-information");
    // qemu-img leaves the geometry at 0; a copy gives each field its own value.
    auto image = fixtures::ReadFileBytes(fixtures::Path("small.vdi"));
    // Written least significant byte first, the three values come back on the page as cylinders
    // (1040), heads (16) and sectors (63), which is what the geometry.vdi case expects.
    putLe32(image, 0x15C, 1040);
    putLe32(image, 0x160, 16);
    putLe32(image, 0x164, 63);
    fixtures::WriteFileBytes(dir / "geometry.vdi", image);
    // A header cut short reads as zeros past the file's end.
    image.resize(0x100);
    // The cut copy still shows version 65537, but its size reads as 0 MB.
    fixtures::WriteFileBytes(dir / "short.vdi", image);

    const struct {
        std::string path;
        std::vector<std::wstring> shown;  // version, size, sectors, heads, cylinders
    } cases[] = {
        {fixtures::Path("small.vdi"), {L"65537", L"64 MB", L"0", L"0", L"0"}},
        {dir / "geometry.vdi", {L"65537", L"64 MB", L"63", L"16", L"1040"}},
        {dir / "short.vdi", {L"65537", L"0 MB", L"0", L"0", L"0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ImagePageRun run;
        // Each case installs a fresh FileReadSeekVdi as the shared reader and frees and clears it
        // afterwards. The reader's imageFileLength must equal the file's size on disk, including
        // the 0x100-byte cut copy.
        AppState().g_imageReader = new FileReadSeekVdi;
        EXPECT_TRUE(readOn(run, ReadVdiInfo, c.path).get());
        EXPECT_FALSE(run.driver.HasOpenRequest());
        EXPECT_EQ(shown(run.driver), c.shown);
        EXPECT_EQ(AppState().g_imageReader->imageFileLength, fixtures::FileSize(c.path));
        delete AppState().g_imageReader;
        AppState().g_imageReader = nullptr;
    }
}

TEST_F(ImageInformation, ANameNotEndingInVdiIsRefusedInEachEditionsWords)
{
    const struct {
        const EditionProfile& edition;
        const wchar_t* text;
        bool productCaption;
    } cases[] = {
        {CalvetherEdition(), L"not a vdi file", false},
        {BrunsoltEdition(), L"Please select valid vdi file to continue the recovery process.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edition.registryKey);
        wizard_test::Install(c.edition);
        ImagePageRun run;
        auto reading = readOn(run, ReadVdiInfo, fixtures::Path("small.vhd"));
        // The box is answered before the result is taken, because the reading cannot finish while
        // its box is open.
        const auto box = run.driver.AnswerMessageBox(IDOK);
        EXPECT_FALSE(reading.get());
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.owner, run.page.m_hWnd);
        // Only Brunsolt's refusal carries the product caption. Calvether's must carry some other
        // caption.
        EXPECT_EQ(box.caption == L"Quillmoor", c.productCaption);
        EXPECT_EQ(run.driver.Text(kVersionValue), L"");
    }
}

TEST_F(ImageInformation, AVmdkDescriptorShowsItsVersionGeometryAndExtentSize)
{
    wizard_test::Install(CalvetherEdition());
    ImagePageRun run;
    EXPECT_TRUE(readOn(run, ReadVmdkInfo, fixtures::Path("small.vmdk")).get());
    EXPECT_EQ(shown(run.driver), (std::vector<std::wstring>{L"4", L"64 MB", L"63", L"16", L"130"}));
}

// Files without a sparse header or with a descriptor outside the file show
// nothing; nothing is read past the file.
TEST_F(ImageInformation, AVmdkWithoutASoundDescriptorShowsNothing)
{
    wizard_test::Install(CalvetherEdition());
    fixtures::TempDir dir("image-information");
    const auto original = fixtures::ReadFileBytes(fixtures::Path("small.vmdk"));
    const struct {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    } cases[] = {
        {"no sparse magic", [](auto& image) { image.at(0) = 'X'; }},
        {"descriptor beyond the file", [](auto& image) { image.at(28 + 4) = 0x40; }},
        {"descriptor of no size", [](auto& image) { std::fill(image.begin() + 36, image.begin() + 44, 0); }},
        {"cut within the descriptor", [](auto& image) { image.resize(1024); }},
        {"descriptor without its createType", [&](auto& image) {
             // ASSERT_NE inside this lambda returns from the lambda only. Overwriting the key's
             // first letter leaves the descriptor without a findable createType.
             const std::string key = "createType=";
             auto at = std::search(image.begin(), image.end(), key.begin(), key.end());
             ASSERT_NE(at, image.end());
             *at = 'X';
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages its own copy of the unchanged fixture, so the damages never pile up.
        // The one file name is rewritten for every case.
        auto image = original;
        c.damage(image);
        fixtures::WriteFileBytes(dir / "damaged.vmdk", image);
        ImagePageRun run;
        EXPECT_FALSE(readOn(run, ReadVmdkInfo, dir / "damaged.vmdk").get());
        // A refused VMDK leaves all five statics empty, not just the version.
        EXPECT_EQ(shown(run.driver), std::vector<std::wstring>(5));
    }
}

} // namespace
