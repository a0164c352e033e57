// Both discoveries over real disks: partitioned by sfdisk, formatted by
// mkntfs, mkfs.fat, mkfs.exfat and mke2fs, converted by qemu-img.
#include "imaging/file_read_seek_vhd.h"
#include "imaging/file_read_seek_vhdx.h"
#include "imaging/partition.h"

#include "recording_scan_owner.h"
#include "support/fixtures.h"
#include "support/partitioned_disk_volumes.h"
#include "support/printers.h"

#include <gtest/gtest.h>

namespace {

using partitioned_disks::Lines;

// Chooses the reader by extension, VHDX for ".vhdx" and VHD for anything else, and returns null
// when Open fails, so callers assert on it.
std::unique_ptr<readWriteInterface> OpenFixture(const std::string& name)
{
    std::unique_ptr<readWriteInterface> reader;
    if (name.ends_with(".vhdx"))
        reader = std::make_unique<FileReadSeekVHDX>();
    else
        reader = std::make_unique<FileReadSeekVHD>();
    if (!reader->Open(CString(fixtures::Path(name).c_str())))
        return nullptr;
    return reader;
}

class PartitionedDisks : public ::testing::TestWithParam<const char*> {
protected:
    // The images come from the fixture script; an empty result fails setup before any test body
    // runs.
    void SetUp() override { ASSERT_FALSE(fixtures::Ensure("partitioned_disks.sh").empty()); }

    // Disk name plus the suite's extension: "mbr" with ".vhdx" gives "mbr.vhdx".
    std::string image(const char* disk) const { return std::string(disk) + GetParam(); }
};

TEST_P(PartitionedDisks, StandardScanListsThePartitionTables)
{
    struct Case {
        const char* disk;
        bool gpt;
        const Lines& lines;
        std::vector<std::wstring> statuses;
    };
    // The third case reads the GPT disk with useGpt off, going through its MBR, and gets a single
    // status, found UNKNOWN....
    const Case cases[] = {
        {"mbr", false, partitioned_disks::kMbrTable,
         {L"found NTFS 1...", L"found FAT 16...", L"found FAT 32...", L"found FAT64...", L"found extx..."}},
        {"gpt", true, partitioned_disks::kGptTable,
         {L"found NTFS 1...", L"found FAT 16...", L"found FAT 32...", L"found FAT 64..."}},
        {"gpt", false, partitioned_disks::kGptDiskAsMbr, {L"found UNKNOWN..."}},
    };
    for (const Case& c : cases) {
        auto reader = OpenFixture(image(c.disk));
        ASSERT_NE(reader, nullptr) << image(c.disk);
        RecordingScanOwner owner;
        Partition partition;
        // No window here: the standard scan is checked by its volumes and statuses only.
        owner.Attach(partition, false);
        partition.useGpt = c.gpt ? 1 : 0;
        // The table read reports success as 0, where ScanForVolumes reports 1.
        EXPECT_EQ(partition.ReadPartitionTable(reader.get()), 0u) << image(c.disk);
        EXPECT_EQ(VolumeLines(owner.volumes), c.lines) << image(c.disk) << " gpt " << c.gpt;
        EXPECT_EQ(owner.statuses, c.statuses) << image(c.disk) << " gpt " << c.gpt;
        EXPECT_EQ(reader->volumeOffset, 0);
    }
}

TEST_P(PartitionedDisks, SectorScanFindsTheBootSectors)
{
    struct Case {
        const char* disk;
        bool skip;
        const Lines& lines;
    };
    const Case cases[] = {
        {"mbr", true, partitioned_disks::kMbrScan},
        {"gpt", true, partitioned_disks::kGptScan},
        {"mbr", false, partitioned_disks::kMbrScanNoSkip},
    };
    for (const Case& c : cases) {
        auto reader = OpenFixture(image(c.disk));
        ASSERT_NE(reader, nullptr) << image(c.disk);
        RecordingScanOwner owner;
        Partition partition;
        // With a window, so the positions are recorded and the last one must be 1000.
        owner.Attach(partition, true);
        partition.skipVolumeContents = c.skip ? 1 : 0;
        EXPECT_EQ(partition.ScanForVolumes(reader.get()), 1u) << image(c.disk);
        EXPECT_EQ(VolumeLines(owner.volumes), c.lines) << image(c.disk) << " skip " << c.skip;
        EXPECT_EQ(owner.rows.size(), c.lines.size());
        EXPECT_EQ(owner.filterEntries, (std::vector<bool>{false, true}));
        ASSERT_FALSE(owner.positions.empty());
        EXPECT_EQ(owner.positions.back(), 1000u);
    }
}

// The name drops the leading dot, ".vhdx" giving "vhdx", as test names take no dots.
INSTANTIATE_TEST_SUITE_P(Images, PartitionedDisks, ::testing::Values(".vhdx", ".vhd"),
                         [](const auto& test) { return std::string(test.param + 1); });

} // namespace
