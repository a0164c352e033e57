// The advanced scan over small disks built in memory: what it lists, the
// rows and button of its owner, skipping, ranges, progress, stop, failure.
#include "imaging/partition.h"

#include "recording_scan_owner.h"
#include "support/memory_disk_reader.h"
#include "support/printers.h"
#include "synthetic_disk.h"

#include "platform/win32/last_error.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace {

using synthetic::Disk;
using Lines = std::vector<std::string>;
using Statuses = std::vector<std::wstring>;

// Settings for one RunScan call; left at their defaults they scan the whole disk with volume
// contents skipped, on the calling thread, with every sector stored and readable.
struct ScanOptions {
    bool skip = true;
    // Start and end are sectors handed to the Partition; an end of 0 runs to the disk's last
    // sector, as the 7000-to-0 case in ScansOnlyTheChosenRange shows.
    INT64 start = 0;
    INT64 end = 0;
    // Reads that touch this sector fail with error 23.
    std::optional<std::uint64_t> failingSector = std::nullopt;
    // Stop is pressed while the owner handles this progress message.
    std::optional<std::size_t> stopAtProgress = std::nullopt;
    // Runs ScanForVolumes on a separate thread, which is joined before anything in the outcome is
    // read.
    bool onWorkerThread = false;
    // Sector ranges [first, second) the image does not store (zeros).
    std::vector<std::pair<std::uint64_t, std::uint64_t>> unstoredSectors = {};
    // The disk claims this many sectors, past its bytes unstored zeros.
    std::uint64_t claimedSectors = 0;
};

// What one scan leaves behind. The owner lives in the caller's object, so the pointers Attach
// stores in the Partition stay valid for the whole scan and its records can be checked after
// RunScan returns.
struct ScanOutcome {
    UINT32 result = 0;
    Lines lines;
    // Reads counted by the memory reader: the whole 16384-sector disk takes 8, one per 2048-sector
    // chunk.
    int reads = 0;
    RecordingScanOwner owner;
};

void RunScan(const Disk& disk, const ScanOptions& options, ScanOutcome& out)
{
    // The reader works in bytes, so claimed sizes, unstored ranges and the failing span are all
    // turned from sectors into bytes at 512 each.
    MemoryDiskReader reader(disk.bytes, options.claimedSectors * 512);
    for (const auto& [first, end] : options.unstoredSectors)
        reader.unstored.emplace_back(first * 512, end * 512);
    reader.Open(L"");
    // The failing span is exactly one sector: sector 6000 becomes bytes [3072000, 3072512), and
    // the scan returns error 23 when a read touches it.
    if (options.failingSector) {
        reader.failStart = *options.failingSector * 512;
        reader.failEnd = reader.failStart + 512;
        reader.failError = 23;
    }
    Partition partition;
    // Attached with a window so that the range and position messages reach the recorder.
    out.owner.Attach(partition, true);
    partition.skipVolumeContents = options.skip ? 1 : 0;
    partition.startSector = options.start;
    partition.endSector = options.end;
    // The flag is raised from inside the progress callback, while the scan is still running: with
    // stopAtProgress 2 it is set during the second position message, and no further positions
    // arrive.
    if (options.stopAtProgress) {
        out.owner.onProgress = [&partition, at = *options.stopAtProgress](std::size_t count) {
            if (count == at)
                partition.stopRequested = 1;
        };
    }
    // The lambda writes out.result by reference; the join makes sure it is written before the
    // lines and reads are taken below.
    if (options.onWorkerThread) {
        std::thread worker([&] { out.result = partition.ScanForVolumes(&reader); });
        worker.join();
    } else {
        out.result = partition.ScanForVolumes(&reader);
    }
    out.lines = VolumeLines(out.owner.volumes);
    out.reads = reader.reads;
}

// FAT32 volumes of 1 MiB at the given sectors (no backup boot sectors).
Disk DiskWithFat32At(std::uint64_t sectors, std::initializer_list<std::uint64_t> starts)
{
    // Only each boot sector is written; the rest of the volume stays zero, which is enough for the
    // scan to list it.
    Disk disk(sectors);
    for (std::uint64_t start : starts)
        disk.fat(start, synthetic::Fat32(2048));
    return disk;
}

TEST(SectorScan, ListsVolumesAsRowsAndSkipsTheirContents)
{
    // Two NTFS volumes of 4096 sectors, each with its backup boot sector at
    // its last sector, and a FAT32 boot sector inside the first.
    Disk disk(12288);
    for (std::uint64_t start : {2048u, 6144u}) {
        disk.ntfs(start, 4095);
        disk.ntfs(start + 4095, 4095);
    }
    // A FAT32 of 4096 sectors, so it lists as 2 MB when the contents of the first NTFS are not
    // skipped.
    disk.fat(3000, synthetic::Fat32(4096));

    // With skipping, the FAT32 at 3000 inside the first NTFS and both backup boot sectors are
    // jumped over, leaving two rows.
    ScanOutcome on;
    RunScan(disk, {}, on);
    EXPECT_EQ(on.result, 1u);
    EXPECT_EQ(on.lines, (Lines{"0\tNTFS\t1   MB\t2048", "1\tNTFS\t1   MB\t6144"}));
    EXPECT_EQ(on.owner.statuses, (Statuses{L"Scanning partition.....", L"found NTFS 1...", L"found NTFS 2..."}));

    ScanOutcome off;
    // Without skipping, every boot sector is listed, including the backup sectors at 6143 (2048 +
    // 4095) and 10239 (6144 + 4095).
    RunScan(disk, {.skip = false}, off);
    EXPECT_EQ(off.lines, (Lines{"0\tNTFS\t1   MB\t2048", "1\tFAT32\t2  MB\t3000", "2\tNTFS\t1   MB\t6143",
                                "3\tNTFS\t1   MB\t6144", "4\tNTFS\t1   MB\t10239"}));

    // Each volume is also a row at the top of the list, the newest first,
    // with a copy of its record as item data.
    const RecordingScanOwner& owner = off.owner;
    ASSERT_EQ(owner.rows.size(), owner.volumes.size());
    for (std::size_t i = 0; i < owner.rows.size(); ++i) {
        // Rows are pushed to the front, so the last volume found is rows[0]; index size-1-i pairs
        // each row with volumes[i].
        const auto& row = owner.rows[owner.rows.size() - 1 - i];
        const VolumeInfo& volume = owner.volumes[i];
        EXPECT_EQ(row.texts.volume, volume.indexText);
        EXPECT_EQ(row.texts.fileSystem, volume.fileSystem);
        EXPECT_EQ(row.texts.volumeSize, volume.sizeText);
        EXPECT_EQ(row.texts.startSector, CString(std::to_wstring(volume.startSector)));
        ASSERT_NE(row.itemData, nullptr);
        // The item data is a separate object from the volumes entry and is compared by content
        // only.
        EXPECT_NE(row.itemData.get(), &volume);
        EXPECT_EQ(VolumeLine(*row.itemData), VolumeLine(volume));
        EXPECT_TRUE(row.itemData->label.IsEmpty());
    }
    // The filter entries are disabled when the scan starts and enabled again when it ends.
    EXPECT_EQ(owner.filterEntries, (std::vector<bool>{false, true}));
    EXPECT_EQ(owner.ranges, (std::vector<std::pair<WPARAM, LPARAM>>{{0, 1000}}));
    // Positions are sectors done times 1000 over the total, truncated: 2048 × 1000 / 12288 =
    // 166.67 gives 166, and six chunks reach 1000.
    EXPECT_EQ(owner.positions, (std::vector<WPARAM>{166, 333, 500, 666, 833, 1000}));
}

TEST(SectorScan, FindsAdjacentVolumesOfEveryKind)
{
    Disk disk(16384);
    disk.fat(2048, synthetic::Fat32(2048));
    disk.exfat(4096, 2048);
    disk.hfsPlus(6144, 512, 2048);
    disk.fat(8192, synthetic::Fat16(2048, 128));
    // 2048 sectors plus the backup boot sector end at 12288, so skipping lands exactly on the next
    // volume at 12289.
    disk.ntfs(10240, 2048); // with its backup boot sector, 2049 sectors
    disk.fat(12289, synthetic::Fat32(2048));

    ScanOutcome out;
    RunScan(disk, {}, out);
    EXPECT_EQ(out.result, 1u);
    EXPECT_EQ(out.lines, (Lines{"0\tFAT32\t1  MB\t2048", "1\tFAT64\t1  MB\t4096", "2\tHFS+\t1  MB\t6144",
                                "3\tFAT16\t1  MB\t8192", "4\tNTFS\t1   MB\t10240", "5\tFAT32\t1  MB\t12289"}));
    EXPECT_EQ(out.owner.statuses,
              (Statuses{L"Scanning partition.....", L"found FAT 32...", L"found FAT 64...", L"found HFS+...",
                        L"found FAT 16...", L"found NTFS 1...", L"found FAT 32..."}));
    // One progress message per chunk; each chunk starts where the last
    // skip landed, and the last one ends past the disk.
    EXPECT_EQ(out.owner.positions, (std::vector<WPARAM>{125, 250, 375, 500, 625, 750, 875, 1000}));
}

TEST(SectorScan, SmallAndOversizedVolumes)
{
    struct Case {
        const char* what;
        std::function<void(Disk&)> build;
        bool skip;
        Lines lines;
        Statuses statuses; // after "Scanning partition....."
    };
    // Each case builds an 8192-sector disk; a status may report a boot sector that still yields no
    // row, as in the first case, where three found messages come with no lines.
    const Case cases[] = {
        {"volumes under 1 MiB",
         [](Disk& d) {
             d.fat(2048, synthetic::Fat32(2047));
             d.ntfs(3000, 2047);
             d.exfat(4000, 100);
             d.hfsPlus(5000, 512, 2047);
             d.fat(6000, synthetic::Fat16(3000, 3)); // FAT12-sized FAT: never listed
         },
         true, {}, {L"found FAT 32...", L"found FAT 64...", L"found unknown..."}},
        {"HFS+ larger than the scan accepts, skipping",
         [](Disk& d) {
             // 65536-byte blocks times 0x40000000 blocks is 64 TiB, far past this 4 MiB disk;
             // skipping it passes the FAT32 at 4096, while without skipping the FAT32 is still
             // found.
             d.hfsPlus(2048, 65536, 0x40000000);
             d.fat(4096, synthetic::Fat32(2048));
         },
         true, {}, {}},
        {"HFS+ larger than the scan accepts, not skipping",
         [](Disk& d) {
             d.hfsPlus(2048, 65536, 0x40000000);
             d.fat(4096, synthetic::Fat32(2048));
         },
         false, {"0\tFAT32\t1  MB\t4096"}, {L"found FAT 32..."}},
        {"HFS+ header in the disk's second sector",
         [](Disk& d) {
             d.hfsPlus(0, 512, 2048);
             // Moves the header from sector 2 to sector 1, so the volume it describes would begin
             // one sector before the disk; nothing is listed.
             std::memmove(d.sector(1), d.sector(2), 512);
             std::memset(d.sector(2), 0, 512);
         },
         false, {}, {}},
        {"NTFS claiming the largest size ends the scan",
         [](Disk& d) {
             // A size of ~0 sectors prints as -1 MB, and skipping past it ends the scan before the
             // FAT32 at 4096.
             d.ntfs(2048, ~0ULL);
             d.fat(4096, synthetic::Fat32(2048));
         },
         true, {"0\tNTFS\t-1   MB\t2048"}, {L"found NTFS 1..."}},
    };
    for (const Case& c : cases) {
        Disk disk(8192);
        c.build(disk);
        ScanOutcome out;
        RunScan(disk, {.skip = c.skip}, out);
        EXPECT_EQ(out.result, 1u) << c.what;
        EXPECT_EQ(out.lines, c.lines) << c.what;
        Statuses statuses{L"Scanning partition....."};
        statuses.insert(statuses.end(), c.statuses.begin(), c.statuses.end());
        EXPECT_EQ(out.owner.statuses, statuses) << c.what;
        // Whatever a case finds, progress still ends at 1000.
        ASSERT_FALSE(out.owner.positions.empty()) << c.what;
        EXPECT_EQ(out.owner.positions.back(), 1000u) << c.what;
    }
}

TEST(SectorScan, ScansOnlyTheChosenRange)
{
    const Disk disk = DiskWithFat32At(16384, {1000, 3000, 5000, 7000});
    struct Case {
        INT64 start;
        INT64 end;
        std::vector<INT64> found;
        int reads;
    };
    // The end is compared with each chunk's start: the chunk that holds it
    // is examined whole, and the chunk after it is read but not examined.
    const Case cases[] = {
        {0, 0, {1000, 3000, 5000, 7000}, 8},
        {2048, 3000, {3000}, 2},
        {2500, 4096, {3000}, 2},
        {0, 4095, {1000, 3000}, 3},
        {0, 4096, {1000, 3000, 5000}, 4},
        {7000, 0, {7000}, 5},
        {16384, 0, {}, 0},
        {20000, 0, {}, 0},
        {-5, 0, {}, 0},
    };
    // Worked cases: from 2500 to 4096 the first chunk starts at 2500 and holds both 3000 and 4096;
    // the next, at 4548, is read but lies past the end, so 5000 is never seen. From 7000 to 0
    // chunks start at 7000, 9048, 11096, 13144 and 15192, which is 5 reads. A start at or past
    // 16384, or below zero, reads nothing.
    for (const Case& c : cases) {
        ScanOutcome out;
        RunScan(disk, {.skip = false, .start = c.start, .end = c.end}, out);
        std::vector<INT64> found;
        for (const VolumeInfo& v : out.owner.volumes)
            found.push_back(v.startSector);
        EXPECT_EQ(found, c.found) << c.start << ".." << c.end;
        EXPECT_EQ(out.reads, c.reads) << c.start << ".." << c.end;
        EXPECT_EQ(out.result, 1u);
        // The filter entries toggle even when the range reads nothing.
        EXPECT_EQ(out.owner.filterEntries, (std::vector<bool>{false, true}));
    }
}

TEST(SectorScan, EndsAtOnceOnAnEmptyDisk)
{
    ScanOutcome out;
    RunScan(Disk(0), {}, out);
    // The shared sector count is 0 after the run; with no sectors, no chunk is read and no
    // progress is posted, yet the filter entries still toggle.
    EXPECT_EQ(AppState().g_diskSectorCount, 0u);
    EXPECT_EQ(out.result, 1u);
    EXPECT_EQ(out.reads, 0);
    EXPECT_TRUE(out.owner.volumes.empty());
    EXPECT_TRUE(out.owner.rows.empty());
    EXPECT_EQ(out.owner.filterEntries, (std::vector<bool>{false, true}));
    EXPECT_EQ(out.owner.statuses, Statuses{L"Scanning partition....."});
    EXPECT_TRUE(out.owner.positions.empty());
}

TEST(SectorScan, ExaminesTheDiskToItsLastSector)
{
    // 3000 sectors: the second chunk holds only 952 of them.
    Disk disk(3000);
    // The boot sector sits on the disk's last sector, in a second chunk of only 952 sectors; the
    // first position is 2048 × 1000 / 3000 = 682.
    disk.fat(2999, synthetic::Fat32(2048));
    ScanOutcome out;
    RunScan(disk, {}, out);
    EXPECT_EQ(out.result, 1u);
    EXPECT_EQ(out.lines, Lines{"0\tFAT32\t1  MB\t2999"});
    EXPECT_EQ(out.owner.positions, (std::vector<WPARAM>{682, 1000}));
}

TEST(SectorScan, StopOnAWorkerThreadKeepsWhatWasFound)
{
    const Disk disk = DiskWithFat32At(16384, {1000, 3000, 5000, 7000});
    ScanOutcome out;
    // Stopping at the second position leaves the chunks at 0 and 2048 examined, so 1000 and 3000
    // are kept, and "Scanned Partitions" is posted twice.
    RunScan(disk, {.skip = false, .stopAtProgress = 2, .onWorkerThread = true}, out);
    EXPECT_EQ(out.result, 1u);
    EXPECT_EQ(out.lines, (Lines{"0\tFAT32\t1  MB\t1000", "1\tFAT32\t1  MB\t3000"}));
    EXPECT_EQ(out.owner.rows.size(), 2u);
    EXPECT_EQ(out.owner.positions, (std::vector<WPARAM>{125, 250}));
    EXPECT_EQ(out.owner.statuses, (Statuses{L"Scanning partition.....", L"found FAT 32...", L"found FAT 32...",
                                            L"Scanned Partitions", L"Scanned Partitions"}));
    EXPECT_EQ(out.owner.filterEntries, (std::vector<bool>{false, true}));
}

TEST(SectorScan, StopPressedAtAVolumeEndsTheScanAtThatSector)
{
    const Disk disk = DiskWithFat32At(8192, {1000, 1500, 5000});
    MemoryDiskReader reader(disk.bytes);
    reader.Open(L"");
    RecordingScanOwner owner;
    Partition partition;
    owner.Attach(partition, true);
    partition.skipVolumeContents = 0;
    // Stop is set from the status callback at the first volume found: the scan ends at sector
    // 1000, the FAT32 at 1500 in the same chunk is not listed, and no position is posted.
    owner.onStatus = [&](const std::wstring& text) {
        if (text == L"found FAT 32...")
            partition.stopRequested = 1;
    };
    EXPECT_EQ(partition.ScanForVolumes(&reader), 1u);
    EXPECT_EQ(VolumeLines(owner.volumes), Lines{"0\tFAT32\t1  MB\t1000"});
    EXPECT_EQ(owner.statuses, (Statuses{L"Scanning partition.....", L"found FAT 32...", L"Scanned Partitions"}));
    EXPECT_TRUE(owner.positions.empty());
}

TEST(SectorScan, AStopLeftFromBeforeTheScanIsCleared)
{
    const Disk disk = DiskWithFat32At(4096, {1000, 3000});
    MemoryDiskReader reader(disk.bytes);
    reader.Open(L"");
    RecordingScanOwner owner;
    Partition partition;
    owner.Attach(partition, true);
    partition.skipVolumeContents = 0;
    // A stop set before the call does not carry into the scan: both volumes are still found.
    partition.stopRequested = 1;
    EXPECT_EQ(partition.ScanForVolumes(&reader), 1u);
    EXPECT_EQ(owner.volumes.size(), 2u);
}

TEST(SectorScan, AFailedChunkEndsTheScanWithItsError)
{
    const Disk disk = DiskWithFat32At(16384, {1000, 3000, 5000, 7000});
    ScanOutcome out;
    // Sector 6000 lies in the third chunk (4096 to 6143): two positions are posted, then the read
    // fails, the FAT32 at 5000 in that chunk is not listed, and 23 is returned.
    RunScan(disk, {.skip = false, .failingSector = 6000}, out);
    EXPECT_EQ(out.result, 23u);
    EXPECT_EQ(out.lines, (Lines{"0\tFAT32\t1  MB\t1000", "1\tFAT32\t1  MB\t3000"}));
    EXPECT_EQ(out.owner.filterEntries, (std::vector<bool>{false, true}));
    EXPECT_EQ(out.owner.positions, (std::vector<WPARAM>{125, 250}));
}

// What the image does not store reads as zeros and holds no boot sector:
// the scan passes over it without reading, and lists the same rows.
TEST(SectorScan, PassesOverWhatTheImageDoesNotStoreWithTheSameRows)
{
    Disk disk(32768);
    disk.fat(2048, synthetic::Fat32(2048));
    disk.ntfs(20000, 4095);
    disk.ntfs(24095, 4095);
    disk.fat(30000, synthetic::Fat16(2048, 128));
    // Half-open sector ranges, both clear of the four volumes; the first also holds the range end
    // 10000 and the range start 5000 of the cases below.
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> holes = {{4096, 19999}, {28100, 29990}};
    const struct {
        const char* what;
        ScanOptions options;
    } cases[] = {
        {"skipping volumes", {}},
        {"not skipping", {.skip = false}},
        {"a range ending in a hole", {.skip = false, .end = 10000}},
        {"a range starting in a hole", {.start = 5000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScanOutcome stored;
        RunScan(disk, c.options, stored);
        ScanOptions sparse = c.options;
        sparse.unstoredSectors = holes;
        ScanOutcome unstored;
        // The same disk again, now with the holes unstored; rows and statuses must match the fully
        // stored run.
        RunScan(disk, sparse, unstored);
        EXPECT_EQ(unstored.result, stored.result);
        EXPECT_EQ(unstored.lines, stored.lines);
        EXPECT_EQ(unstored.owner.statuses, stored.owner.statuses);
        EXPECT_LT(unstored.reads, stored.reads);
        // Only ranges that run to the disk's end are expected to finish with position 1000.
        if (c.options.end == 0) {
            EXPECT_EQ(unstored.owner.positions.back(), 1000u);
        }
    }
}

TEST(SectorScan, AHugeDiskThatStoresLittleScansInTheTimeOfItsData)
{
    // 64 GiB claimed, 1 MiB stored.
    const Disk disk = DiskWithFat32At(2048, {1});
    ScanOutcome out;
    // 64 << 21 = 134217728 sectors of 512 bytes is 64 GiB claimed against 2048 stored sectors, yet
    // at most two reads are made.
    RunScan(disk, {.claimedSectors = std::uint64_t{64} << 21}, out);
    EXPECT_EQ(out.result, 1u);
    EXPECT_EQ(out.lines, (Lines{"0	FAT32	1  MB	1"}));
    EXPECT_LE(out.reads, 2);
    EXPECT_EQ(out.owner.positions.back(), 1000u);
}

TEST(SectorScan, WithoutAnOwnerWindowTheProgressGoesNowhere)
{
    const Disk disk = DiskWithFat32At(4096, {1000});
    MemoryDiskReader reader(disk.bytes);
    reader.Open(L"");
    RecordingScanOwner owner;
    Partition partition;
    // Without a window no range or position is recorded, but the volume is still listed.
    owner.Attach(partition, false);
    partition.skipVolumeContents = 1;
    EXPECT_EQ(partition.ScanForVolumes(&reader), 1u);
    EXPECT_EQ(owner.volumes.size(), 1u);
    EXPECT_TRUE(owner.ranges.empty());
    EXPECT_TRUE(owner.positions.empty());
}

} // namespace
