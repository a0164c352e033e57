// A saved file is whole exactly when it holds all the bytes its entry
// claims: zeros the image file leaves out are the volume's zeros and are
// saved as such, while a size no map of the file system can reach is
// reported, the file saved as far as its data goes.
#include "ext_test_volume.h"
#include "parse_tool_run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <ostream>

#include <string>

namespace {

// --- Zeros the image does not store --------------------------------------

// A FAT32 volume in a VHDX and a VHD whose file holds 40 MiB of written
// zeros that qemu-img left out of both images: the save writes every byte
// of it, the zeros as holes, and reports nothing.
class UnstoredZerosSaveTest : public ::testing::TestWithParam<const char*> {};

TEST_P(UnstoredZerosSaveTest, ZerosTheImageLeavesOutAreSavedAndTheFileIsWhole)
{
    ASSERT_FALSE(fixtures::Ensure("unstored_zeros_disks.sh").empty());
    const std::string image = fixtures::Path(GetParam());
    const std::vector<std::uint8_t> original = fixtures::ReadFileBytes(fixtures::Path("ZEROS.BIN"));
    ASSERT_EQ(original.size(), 42u * 1024 * 1024 + 100);
    // The image really stores less than the file.
    ASSERT_LT(fixtures::FileSize(image), original.size());

    fixtures::TempDir out("unstored-zeros");
    const ToolRun run = runParse("'" + image + "' --volume 0 --mode standard --save '" + out.path() + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("not written whole"), std::string::npos) << run.err;

    const std::string saved = out / "ZEROS.BIN";
    const std::vector<std::uint8_t> bytes = fixtures::ReadFileBytes(saved);
    ASSERT_EQ(bytes.size(), original.size());
    EXPECT_TRUE(bytes == original) << "the saved file differs from the one written";
    const auto after = fixtures::ReadFileBytes(out / "AFTER.TXT");
    EXPECT_EQ(std::string(after.begin(), after.end()), "after the zeros\n");
    // The zeros the image leaves out are holes: the 40 MiB hold four whole
    // blocks of either image, of which at least 30 MiB take no room.
    struct stat info {};
    ASSERT_EQ(::stat(saved.c_str(), &info), 0);
    EXPECT_LE(static_cast<std::uint64_t>(info.st_blocks) * 512, original.size() - 30u * 1024 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Formats, UnstoredZerosSaveTest, ::testing::Values("zeros-disk.vhdx", "zeros-disk.vhd"),
                         [](const auto& p) { return std::string(p.param).back() == 'x' ? "Vhdx" : "Vhd"; });

// --- Sizes an ext inode claims ---------------------------------------------

using namespace ext_test;

struct ClaimCase {
    const char* what;
    const char* volume;
    const wchar_t* file;
    // The size the inode is given; kGrown: its own plus 1 MiB.
    std::uint64_t size;
    bool whole;
    // The length of the saved file; 0: the size claimed.
    std::uint64_t savedBytes;
};

void PrintTo(const ClaimCase& c, std::ostream* os) { *os << c.what; }

constexpr std::uint64_t kGrown = 0;
constexpr std::uint64_t kBlockList4k = 12 + 1024 + (1ull << 20) + (1ull << 30);

class ExtClaimedSizeTest : public ::testing::TestWithParam<ClaimCase> {};

TEST_P(ExtClaimedSizeTest, ASizeNoMapCanReachIsReportedAndSavedAsFarAsTheDataGoes)
{
    const ClaimCase& c = GetParam();
    ASSERT_FALSE(fixtures::Ensure("ext_images.sh").empty());
    const std::vector<std::uint8_t> pristine = fixtures::ReadFileBytes(Image(c.volume));
    ASSERT_FALSE(pristine.empty());

    // Where the file's inode lies, from a parse of the untouched volume.
    std::size_t inodeAt = 0;
    std::uint64_t ownSize = 0;
    {
        MemoryVolume volume(pristine);
        ParsedVolume& parsed = volume.Parse(0, L"16");
        const parse_tool::ListedItem* item = parsed.Find(c.file);
        ASSERT_NE(item, nullptr);
        const ext2Class& parser = parsed.Parser();
        const UINT64 index = ParsedVolume::InodeNumberOf(item->data) - 1;
        const UINT64 table = parser.TableBlockOfGroup(static_cast<UINT32>(index / parser.inodesPerGroup));
        inodeAt = static_cast<std::size_t>(table * parser.blockBytes + index % parser.inodesPerGroup * parser.inodeBytes);
        ownSize = Get(pristine, inodeAt + 4, 4) | Get(pristine, inodeAt + 0x6C, 4) << 32;
        ASSERT_EQ(ownSize, ExtVolumeParser::RecordOf(item->data)->Size());
    }
    const std::uint64_t claimed = c.size == kGrown ? ownSize + (1u << 20) : c.size;
    MemoryVolume volume(pristine);
    Put<std::uint32_t>(volume.bytes, inodeAt + 4, static_cast<std::uint32_t>(claimed));
    Put<std::uint32_t>(volume.bytes, inodeAt + 0x6C, static_cast<std::uint32_t>(claimed >> 32));
    ParsedVolume& parsed = volume.Parse(0, L"16");
    const parse_tool::ListedItem* item = parsed.Find(c.file);
    ASSERT_NE(item, nullptr);

    fixtures::TempDir out("ext-claim");
    CString path;
    EXPECT_EQ(parsed.Adaptor().SaveFile(item->data, CString(Utf8ToWide(out.path())), &path), c.whole);
    const std::string saved = WideToUtf8(path.str());
    const std::uint64_t expected = c.savedBytes == 0 ? claimed : c.savedBytes;
    ASSERT_EQ(fixtures::FileSize(saved), expected);
    // Its data comes first, as the untouched volume saves it.
    MemoryVolume untouched(pristine);
    ParsedVolume& reference = untouched.Parse(0, L"16");
    fixtures::TempDir refOut("ext-claim-reference");
    CString refPath;
    ASSERT_TRUE(reference.Adaptor().SaveFile(reference.Find(c.file)->data, CString(Utf8ToWide(refOut.path())), &refPath));
    const std::vector<std::uint8_t> data = fixtures::ReadFileBytes(WideToUtf8(refPath.str()));
    const std::vector<std::uint8_t> got = fixtures::ReadFileBytes(saved);
    ASSERT_GE(got.size(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
    EXPECT_TRUE(std::all_of(got.begin() + static_cast<std::ptrdiff_t>(data.size()), got.end(),
                            [](std::uint8_t b) { return b == 0; }));
}

INSTANTIATE_TEST_SUITE_P(
    Claims, ExtClaimedSizeTest,
    ::testing::Values(
        // ext-tiny.raw: 1 KiB blocks, extents; b.bin holds 9000 bytes.
        ClaimCase{"ExtentsSize2To62", "ext-tiny.raw", L"b.bin", 1ull << 62, false, 9 * 1024},
        ClaimCase{"ExtentsSizeOnePastTheirReach", "ext-tiny.raw", L"b.bin", (1ull << 32) * 1024 + 1, false, 9 * 1024},
        ClaimCase{"ExtentsSizePastTheLastExtentIsAHole", "ext-tiny.raw", L"b.bin", kGrown, true, 0},
        // ext3-volume.raw: 4 KiB blocks, block maps; 300000 bytes.
        ClaimCase{"BlockMapSize2To62", "ext3-volume.raw", L"double-indirect.bin", 1ull << 62, false, 74 * 4096},
        ClaimCase{"BlockMapSizeOnePastItsReach", "ext3-volume.raw", L"double-indirect.bin", kBlockList4k * 4096 + 1,
                  false, 74 * 4096},
        ClaimCase{"BlockMapSizePastTheLastBlockIsAHole", "ext3-volume.raw", L"double-indirect.bin", kGrown, true, 0}),
    [](const auto& p) { return std::string(p.param.what); });

} // namespace
