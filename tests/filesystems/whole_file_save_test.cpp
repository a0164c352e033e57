// A saved file is whole exactly when it holds all the bytes its entry
// claims: zeros the image file leaves out are the volume's zeros and are
// saved as such, while a size no map of the file system can reach is
// reported, the file saved as far as its data goes.
#include "parse_tool_run.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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

} // namespace
