// Brunsolt's image page: the disk type choice, VHD browsing and the VHD
// footer information, with VHD images made by qemu-img.
#include "wizard_test_support.h"

#include "support/fixtures.h"
#include "support/printers.h"

#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

namespace {

using namespace res::image_page;
using wizard_test::ImagePageRun;

std::wstring wide(const std::string& text) { return Utf8ToWide(text); }

class BrunsoltImagePage : public ::testing::Test {
protected:
    void SetUp() override
    {
        wizard_test::Install(BrunsoltEdition());
        ASSERT_FALSE(fixtures::Ensure("raw_save_images.sh").empty());
    }

    static void expectInformationShown(headless::Driver& driver, bool shown)
    {
        for (int id : kInformationStatics)
            EXPECT_EQ(driver.IsVisible(id), shown) << "static " << id;
    }

    // A copy of the 10 GiB dynamic VHD with its geometry set to distinct
    // values: 4660 cylinders, 7 heads, 9 sectors per track.
    static std::string vhdWithGeometry(const fixtures::TempDir& dir)
    {
        auto image = fixtures::ReadFileBytes(fixtures::Path("vhd10g.vhd"));
        image.at(56) = 0x12;
        image.at(57) = 0x34;
        image.at(58) = 7;
        image.at(59) = 9;
        const std::string path = dir / "geometry.vhd";
        fixtures::WriteFileBytes(path, image);
        return path;
    }
};

TEST_F(BrunsoltImagePage, OpensWithDynamicDiskChosen)
{
    ImagePageRun run;
    auto& driver = run.driver;
    EXPECT_TRUE(driver.IsVisible(kDynamicDisk));
    EXPECT_TRUE(driver.IsVisible(kFixedDisk));
    EXPECT_EQ(driver.CheckState(kDynamicDisk), BST_CHECKED);
    EXPECT_EQ(driver.CheckState(kFixedDisk), BST_UNCHECKED);
    EXPECT_EQ(driver.Text(kSectorsLabel), L"Sector per track:");
    expectInformationShown(driver, false);
}

TEST_F(BrunsoltImagePage, ShowsTheFooterInformationOfADynamicVhd)
{
    fixtures::TempDir dir("brunsolt");
    const struct {
        std::string path;
        const wchar_t* cylinders;
        const wchar_t* heads;
        const wchar_t* sectors;
    } cases[] = {
        // qemu-img gives a disk of an exact size the largest geometry.
        {fixtures::Path("vhd10g.vhd"), L"65535", L"16", L"255"},
        {vhdWithGeometry(dir), L"4660", L"7", L"9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ImagePageRun run;
        auto& driver = run.driver;
        driver.Press(kBrowse);
        const FileDialogRequest dialog = driver.AnswerFileDialog(wide(c.path));
        EXPECT_EQ(dialog.flags, 0x800006u);
        ASSERT_EQ(dialog.filters.size(), 1u);
        EXPECT_EQ(dialog.filters[0].first, L".VHD Files (*.vhd)");
        EXPECT_EQ(dialog.filters[0].second, L"*vhd");

        EXPECT_FALSE(driver.HasOpenRequest());
        EXPECT_EQ(driver.Text(kVersionValue), L"65536") << "version 1.0 read as one number";
        EXPECT_EQ(driver.Text(kSizeValue), L"10240 MB");
        EXPECT_EQ(driver.Text(kCylindersValue), c.cylinders);
        EXPECT_EQ(driver.Text(kHeadsValue), c.heads);
        EXPECT_EQ(driver.Text(kSectorsValue), c.sectors);
        expectInformationShown(driver, true);
        EXPECT_EQ(driver.Text(kPathEdit), wide(c.path));
        EXPECT_EQ(run.page.imageType, 1);
        EXPECT_EQ(AppState().g_imagePageId, 142u);
        EXPECT_EQ(AppState().g_imageReader, nullptr);
        EXPECT_EQ(AppState().g_diskSectorCount, 0u) << "the footer information does not set the disk size";
    }
}

// What Browse in "Dynamic Disk" mode does with files that are not dynamic
// VHDs, after a dynamic VHD's information was shown.
TEST_F(BrunsoltImagePage, RefusesFilesThatAreNotDynamicVhds)
{
    const struct {
        const char* file;
        bool informationShown;
    } cases[] = {
        // A fixed VHD's first sector is disk data, not a footer.
        {"fixed4m.vhd", false},
        // A name that is not a VHD's leaves what was shown.
        {"save12m.vhdx", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ImagePageRun run;
        auto& driver = run.driver;
        driver.Press(kBrowse);
        driver.AnswerFileDialog(wide(fixtures::Path("vhd10g.vhd")));
        driver.Press(kBrowse);
        driver.AnswerFileDialog(wide(fixtures::Path(c.file)));
        const auto box = driver.AnswerMessageBox(IDOK);
        EXPECT_EQ(box.text, L"Please select valid vhd file to continue the recovery process.");
        EXPECT_EQ(box.caption, L"Quillmoor");
        expectInformationShown(driver, c.informationShown);
        EXPECT_EQ(driver.Text(kPathEdit), wide(fixtures::Path(c.file)));
        EXPECT_EQ(AppState().g_imageReader, nullptr);
    }
}

TEST_F(BrunsoltImagePage, FixedDiskTakesOnlyThePath)
{
    ImagePageRun run;
    auto& driver = run.driver;
    driver.Press(kBrowse);
    driver.AnswerFileDialog(wide(fixtures::Path("vhd10g.vhd")));
    run.page.imageType = 0;
    AppState().g_imagePageId = 0;

    driver.Press(kFixedDisk);
    EXPECT_EQ(driver.CheckState(kFixedDisk), BST_CHECKED);
    EXPECT_EQ(driver.CheckState(kDynamicDisk), BST_UNCHECKED);
    EXPECT_EQ(driver.Text(kPathEdit), L"");
    expectInformationShown(driver, false);

    driver.Press(kBrowse);
    driver.AnswerFileDialog(wide(fixtures::Path("fixed4m.vhd")));
    EXPECT_FALSE(driver.HasOpenRequest());
    EXPECT_EQ(driver.Text(kPathEdit), wide(fixtures::Path("fixed4m.vhd")));
    EXPECT_EQ(run.page.imagePath, CString(fixtures::Path("fixed4m.vhd").c_str()));
    EXPECT_EQ(run.page.imageType, 0);
    EXPECT_EQ(AppState().g_imagePageId, 0u);
    EXPECT_EQ(AppState().g_imageReader, nullptr);
    expectInformationShown(driver, false);

    driver.Press(kNext);
    EXPECT_EQ(driver.ShownPage(), res::kScanModePage);

    // Back to "Dynamic Disk": the path goes.
    driver.Press(res::scan_mode_page::kBack);
    driver.Press(kDynamicDisk);
    EXPECT_EQ(driver.CheckState(kDynamicDisk), BST_CHECKED);
    EXPECT_EQ(driver.CheckState(kFixedDisk), BST_UNCHECKED);
    EXPECT_EQ(driver.Text(kPathEdit), L"");
}

// The footer is read within the file: a file shorter than a footer is not
// a dynamic VHD, and a file that cannot be opened shows nothing.
TEST_F(BrunsoltImagePage, ShortAndMissingFilesShowNoNumbers)
{
    fixtures::TempDir dir("brunsolt");
    auto image = fixtures::ReadFileBytes(fixtures::Path("vhd10g.vhd"));
    image.resize(60);  // the cookie, but not the disk type
    fixtures::WriteFileBytes(dir / "short.vhd", image);

    ImagePageRun run;
    auto& driver = run.driver;
    driver.Press(kBrowse);
    driver.AnswerFileDialog(wide(dir / "short.vhd"));
    EXPECT_EQ(driver.AnswerMessageBox(IDOK).text, L"Please select valid vhd file to continue the recovery process.");
    expectInformationShown(driver, false);

    driver.Press(kBrowse);
    driver.AnswerFileDialog(wide(dir / "gone.vhd"));
    EXPECT_FALSE(driver.HasOpenRequest());
    EXPECT_EQ(driver.Text(kVersionValue), L"");
}

} // namespace
