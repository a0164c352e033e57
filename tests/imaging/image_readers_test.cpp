// Every reader reproduces qemu-img's raw conversion of the same image,
// byte for byte, over the whole virtual disk.
#include "reader_kinds.h"
#include "support/fixtures.h"

#include "imaging/app_shared_state.h"
#include "platform/win32/message_box.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// Parameterised by fixture file name; each image is compared with the .qemu.raw file stored beside
// it.
class WholeDiskTest : public ::testing::TestWithParam<const char*> {};

// Compares the reader's view of the disk with a raw file, 1 MiB at a time.
void ExpectSameDisk(BlockMappedReader& reader, const std::string& rawPath)
{
    const std::uint64_t size = fixtures::FileSize(rawPath);
    ASSERT_GT(size, 0u);
    // The sector count that Open leaves in the shared app state must give exactly the raw file's
    // length, so a reader that gets the disk size wrong fails here before any bytes are compared.
    ASSERT_EQ(AppState().g_diskSectorCount * 512, size);
    const int fd = ::open(rawPath.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    constexpr std::uint32_t kChunk = 1u << 20;
    std::vector<std::uint8_t> got(kChunk), want(kChunk);
    ASSERT_TRUE(reader.Seek(0, 0));
    std::uint64_t mismatches = 0;
    for (std::uint64_t at = 0; at < size; at += kChunk) {
        // The last chunk shrinks to whatever remains, e.g. 512 KiB when the disk ends halfway
        // through a MiB.
        const auto length = static_cast<std::uint32_t>(std::min<std::uint64_t>(kChunk, size - at));
        // Consecutive reads continue where the previous one stopped.
        const bool ok = reader.Read(got.data(), length);
        ASSERT_TRUE(ok) << "read failed at " << at;
        ASSERT_EQ(::pread(fd, want.data(), length, static_cast<off_t>(at)), static_cast<ssize_t>(length));
        // Every differing chunk is counted, but only the first four are reported so a badly wrong
        // reader does not flood the log; the final EXPECT_EQ still fails on any mismatch.
        if (std::memcmp(got.data(), want.data(), length) != 0 && ++mismatches < 5)
            ADD_FAILURE() << "bytes differ in the MiB at " << at;
    }
    ::close(fd);
    EXPECT_EQ(mismatches, 0u);
}

TEST_P(WholeDiskTest, MatchesQemuRawConversion)
{
    ASSERT_FALSE(fixtures::Ensure("disk_images.sh").empty());
    const std::string image = fixtures::Path(GetParam());
    auto reader = ReaderForName(image);
    ClearRecordedMessageBoxes();
    ASSERT_TRUE(reader->Open(CString(image.c_str())));
    // A well-formed image must open without raising any message box.
    EXPECT_TRUE(RecordedMessageBoxes().empty());
    ExpectSameDisk(*reader, image + ".qemu.raw");
}

INSTANTIATE_TEST_SUITE_P(Images, WholeDiskTest,
                         ::testing::Values("disk6g.vhdx", "disk6g.vhd", "disk6g-chs.vhd", "disk6g.vdi", "disk6g.vmdk",
                                           "small.vhdx", "small.vhd", "small.vdi", "small.vmdk"),
                         [](const auto& p) {
                             std::string name = p.param;
                             for (auto& ch : name)
                                 if (ch == '.' || ch == '-')
                                     ch = '_';
                             return name;
                         });

// Compares the VHDX with the raw disk it was converted from rather than with qemu's output, so the
// check does not rest on qemu alone.
TEST(WholeDisk, VhdxMatchesTheRawDiskItWasMadeFrom)
{
    ASSERT_FALSE(fixtures::Ensure("disk_images.sh").empty());
    FileReadSeekVHDX reader;
    ASSERT_TRUE(reader.Open(CString(fixtures::Path("disk6g.vhdx").c_str())));
    ExpectSameDisk(reader, fixtures::Path("disk6g.raw"));
}

} // namespace
