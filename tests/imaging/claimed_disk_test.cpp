// Images whose headers claim far more disk than they store: readers say
// which stretches they store, and the sector scan passes over the rest in
// the time of the stored data.
#include "claiming_vmdk.h"
#include "reader_kinds.h"
#include "recording_scan_owner.h"
#include "support/fixtures.h"

#include "imaging/app_shared_state.h"
#include "imaging/partition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr std::uint64_t kMiB = 1u << 20;

class ReaderStretchTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { ASSERT_FALSE(fixtures::Ensure("disk_images.sh").empty()); }
};

// Every stretch the reader does not store reads as zeros in qemu-img's own
// conversion, and what it stores fits in the image file.
TEST_P(ReaderStretchTest, UnstoredStretchesAreZerosAndStoredOnesFitTheFile)
{
    const std::string image = fixtures::Path(GetParam());
    const auto raw = fixtures::ReadFileBytes(image + ".qemu.raw");
    auto reader = ReaderForName(image);
    ASSERT_TRUE(reader->Open(CString(image.c_str())));
    const std::uint64_t size = AppState().g_diskSectorCount * 512;
    ASSERT_EQ(size, raw.size());
    std::uint64_t storedBytes = 0;
    std::uint64_t unstoredBytes = 0;
    for (std::uint64_t at = 0; at < size;) {
        bool stored = false;
        const std::uint64_t end = reader->StretchEnd(at, size, stored);
        ASSERT_GT(end, at);
        if (stored) {
            storedBytes += end - at;
        } else {
            unstoredBytes += end - at;
            EXPECT_TRUE(std::all_of(raw.begin() + static_cast<std::ptrdiff_t>(at),
                                    raw.begin() + static_cast<std::ptrdiff_t>(end), [](std::uint8_t b) { return b == 0; }))
                << "at " << at;
            EXPECT_EQ(reader->SkipUnstored(at, size), end);
        }
        at = end;
    }
    EXPECT_LE(storedBytes, fixtures::FileSize(image));
    // The disk's 8 to 16 MiB hold nothing.
    EXPECT_GE(unstoredBytes, 8 * kMiB);
    EXPECT_EQ(reader->SkipUnstored(0, size), 0u) << "the first MiB holds data";
}

INSTANTIATE_TEST_SUITE_P(Readers, ReaderStretchTest, ::testing::Values("small.vhdx", "small.vhd", "small.vdi", "small.vmdk"),
                         [](const auto& p) {
                             std::string name = p.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// Counts the reads of the scan, and stops a scan that reads far more than
// the image stores.
template <typename Reader>
class CountingReader : public Reader {
public:
    bool Read(void* buffer, UINT32 length) override
    {
        if (++reads > kReadLimit && partition != nullptr)
            partition->stopRequested = 1;
        return Reader::Read(buffer, length);
    }
    static constexpr int kReadLimit = 10000;
    int reads = 0;
    Partition* partition = nullptr;
};

template <typename Reader>
int ScanReads(const std::string& image, RecordingScanOwner& owner)
{
    CountingReader<Reader> reader;
    EXPECT_TRUE(reader.Open(CString(image.c_str())));
    Partition partition;
    reader.partition = &partition;
    owner.Attach(partition, true);
    partition.skipVolumeContents = 1;
    EXPECT_EQ(partition.ScanForVolumes(&reader), 1u);
    return reader.reads;
}

TEST(ClaimedDisk, AnEmpty16TiBVhdxScansWithoutReadingItsHoles)
{
    ASSERT_FALSE(fixtures::Ensure("vhdx_images.sh").empty());
    RecordingScanOwner owner;
    EXPECT_EQ(ScanReads<FileReadSeekVHDX>(fixtures::Path("vhdx16t.vhdx"), owner), 0);
    EXPECT_EQ(AppState().g_diskSectorCount, std::uint64_t{1} << 35);
    EXPECT_TRUE(owner.volumes.empty());
    ASSERT_FALSE(owner.positions.empty());
    EXPECT_EQ(owner.positions.back(), 1000u);
}

TEST(ClaimedDisk, AVmdkClaiming4EiBScansTheGrainsItStores)
{
    fixtures::TempDir dir("claimed-vmdk");
    const std::string image = dir / "claims.vmdk";
    WriteVmdkClaiming4EiB(image);

    RecordingScanOwner owner;
    // The 64 MiB the grain tables cover, chunk by chunk; nothing after.
    EXPECT_LE(ScanReads<FileReadSeekVmdk>(image, owner), 64);
    EXPECT_EQ(AppState().g_diskSectorCount, std::uint64_t{1} << 53);
    ASSERT_FALSE(owner.positions.empty());
    EXPECT_EQ(owner.positions.back(), 1000u);
}

} // namespace
