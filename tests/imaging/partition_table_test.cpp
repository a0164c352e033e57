// The standard scan over small disks built in memory: the MBR type table,
// the EBR chain and its limits, the GPT walk and its stopping rules.
#include "imaging/partition.h"

#include "recording_scan_owner.h"
#include "support/memory_disk_reader.h"
#include "support/printers.h"
#include "synthetic_disk.h"

#include "platform/win32/last_error.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using synthetic::Disk;
using Lines = std::vector<std::string>;

// What one standard scan produced: the return value of ReadPartitionTable plus everything the
// recording owner collected, with lines being the text form of the volumes.
struct Outcome {
    UINT32 result = 0;
    Lines lines;
    std::vector<std::wstring> statuses;
    std::vector<WPARAM> positions;
    std::vector<VolumeInfo> volumes;
};

// A sector the memory reader refuses to read, and the error code it reports for it.
struct Failure {
    std::uint64_t firstSector;
    DWORD error;
};

// Builds a reader over the disk bytes, arms an optional one-sector failure, attaches a recording
// owner with or without a window, and runs ReadPartitionTable once. It clears the last error
// first, so an error left over from an earlier case cannot pass for one raised by this scan.
Outcome RunStandardScan(const Disk& disk, bool gpt, std::optional<Failure> failure = std::nullopt,
                        bool window = false, bool stop = false)
{
    MemoryDiskReader reader(disk.bytes);
    reader.Open(L"");
    if (failure) {
        // The failure covers exactly that sector's 512 bytes, e.g. Failure{8192, 23} fails bytes
        // 4194304 up to 4194816 with error 23.
        reader.failStart = failure->firstSector * 512;
        reader.failEnd = reader.failStart + 512;
        reader.failError = failure->error;
    }
    SetLastError(ERROR_SUCCESS);
    RecordingScanOwner owner;
    Partition partition;
    // The window flag decides whether progress positions are recorded; the GPT tests that pass
    // false expect no positions at all.
    owner.Attach(partition, window);
    partition.useGpt = gpt ? 1 : 0;
    partition.stopRequested = stop ? 1 : 0;
    Outcome out;
    out.result = partition.ReadPartitionTable(&reader);
    out.lines = VolumeLines(owner.volumes);
    out.statuses = owner.statuses;
    out.positions = owner.positions;
    out.volumes = owner.volumes;
    EXPECT_TRUE(owner.rows.empty()) << "the standard scan leaves the list to the page";
    EXPECT_TRUE(owner.filterEntries.empty());
    return out;
}

TEST(MbrWalk, PartitionTypesNameTheFileSystemAndTheStatus)
{
    struct Case {
        std::uint8_t type;
        bool exFatBootSector;
        const char* mbrFileSystem;
        const wchar_t* mbrStatus; // nullptr: none
        const char* ebrFileSystem;
        const wchar_t* ebrStatus;
    };
    // Each type is placed both as a primary and as a logical volume because the two walks name
    // some types differently: 0x42 is NTFS in the MBR but Unknown in an EBR, and the NTFS status
    // carries a number only in the MBR.
    const Case cases[] = {
        {0x01, false, "FAT12", nullptr, "FAT12", nullptr},
        {0x04, false, "FAT16", L"found FAT 16...", "FAT16", L"found FAT 16..."},
        {0x06, false, "FAT16", L"found FAT 16...", "FAT16", L"found FAT 16..."},
        {0x0E, false, "FAT16", L"found FAT 16...", "FAT16", L"found FAT 16..."},
        {0x0B, false, "FAT32", L"found FAT 32...", "FAT32", L"found FAT 32..."},
        {0x0C, false, "FAT32", L"found FAT 32...", "FAT32", L"found FAT 32..."},
        {0x07, true, "FAT64", L"found FAT64...", "FAT64", L"found FAT64..."},
        {0x07, false, "NTFS", L"found NTFS 1...", "NTFS", L"found NTFS..."},
        {0x42, false, "NTFS", L"NTFS...", "Unknown", L"found UNKNOWN..."},
        {0x83, false, "extX", L"found ext2...", "extX", L"found extx..."},
        {0xEE, false, "Unknown", L"found UNKNOWN...", "Unknown", L"found UNKNOWN..."},
        {0x27, false, "Unknown", L"found UNKNOWN...", "Unknown", L"found UNKNOWN..."},
    };
    for (const Case& c : cases) {
        // A primary at 2048 (2 MiB), the extended partition at 8192, and in
        // its first EBR a logical volume 1024 sectors on (at 9216, 1 MiB).
        Disk disk(16384);
        disk.tableEntry(0, 0, c.type, 2048, 4096);
        disk.tableEntry(0, 1, 0x05, 8192, 8192);
        disk.tableEntry(8192, 0, c.type, 1024, 2048);
        // Type 0x07 appears twice: with an exFAT boot sector at both volume starts it is listed as
        // FAT64, and without one as NTFS.
        if (c.exFatBootSector) {
            disk.exfat(2048, 4096);
            disk.exfat(9216, 2048);
        }
        const Outcome out = RunStandardScan(disk, false);
        EXPECT_EQ(out.result, 0u);
        // Each line holds the index, file system, size and start, separated by tabs; the 4096- and
        // 2048-sector table entries give 2 MB and 1 MB.
        const Lines want = {"0\t" + std::string(c.mbrFileSystem) + "\t2   MB\t2048",
                            "1\t" + std::string(c.ebrFileSystem) + "\t1   MB\t9216"};
        EXPECT_EQ(out.lines, want) << "type " << int(c.type);
        std::vector<std::wstring> statuses;
        // Only non-null statuses are expected, so a type with no status (0x01 here) must produce
        // none.
        for (const wchar_t* s : {c.mbrStatus, c.ebrStatus})
            if (s != nullptr)
                statuses.emplace_back(s);
        EXPECT_EQ(out.statuses, statuses) << "type " << int(c.type);
        // Neither walk sets a label in any of these cases.
        for (const VolumeInfo& v : out.volumes)
            EXPECT_TRUE(v.label.IsEmpty());
    }
}

// fdisk types every new partition 0x83, whatever is formatted on it: a
// boot sector the sector scan would list names the file system, in the
// MBR and in an EBR; anything else stays ext.
TEST(MbrWalk, ALinuxPartitionIsListedAsItsBootSectorSays)
{
    struct Case {
        const char* name;
        std::function<void(Disk&, std::uint64_t lba, std::uint32_t sectors)> put;
        const char* fileSystem;
        const wchar_t* mbrStatus;
        const wchar_t* ebrStatus;
    };
    // The first four rows carry boot sectors that the scan lists and expect that file system; the
    // remaining rows expect the ext default of type 0x83.
    const Case cases[] = {
        {"exFAT", [](Disk& d, std::uint64_t lba, std::uint32_t n) { d.exfat(lba, n); }, "FAT64", L"found FAT64...",
         L"found FAT64..."},
        {"FAT32", [](Disk& d, std::uint64_t lba, std::uint32_t n) { d.fat(lba, synthetic::Fat32(n)); }, "FAT32",
         L"found FAT 32...", L"found FAT 32..."},
        {"FAT16", [](Disk& d, std::uint64_t lba, std::uint32_t n) { d.fat(lba, synthetic::Fat16(n, 128)); },
         "FAT16", L"found FAT 16...", L"found FAT 16..."},
        {"NTFS", [](Disk& d, std::uint64_t lba, std::uint32_t n) { d.ntfs(lba, n - 1); }, "NTFS",
         L"found NTFS 1...", L"found NTFS..."},
        // No boot sector the sector scan lists: an ext volume, a FAT boot
        // sector of no known type, a NTFS sector without its name.
        {"ext", [](Disk&, std::uint64_t, std::uint32_t) {}, "extX", L"found ext2...", L"found extx..."},
        {"FAT of unknown type", [](Disk& d, std::uint64_t lba, std::uint32_t n) { d.fat(lba, synthetic::Fat16(n, 100)); },
         "extX", L"found ext2...", L"found extx..."},
        {"unnamed NTFS", [](Disk& d, std::uint64_t lba, std::uint32_t n) { d.ntfs(lba, n - 1, "MSWIN4.1"); }, "extX",
         L"found ext2...", L"found extx..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Disk disk(16384);
        disk.tableEntry(0, 0, 0x83, 2048, 4096);
        disk.tableEntry(0, 1, 0x05, 8192, 8192);
        disk.tableEntry(8192, 0, 0x83, 1024, 2048);
        // The same writer fills both the primary at 2048 and the logical volume at 9216, using the
        // sizes from their table entries.
        c.put(disk, 2048, 4096);
        c.put(disk, 9216, 2048);
        const Outcome out = RunStandardScan(disk, false);
        EXPECT_EQ(out.result, 0u);
        // The size is the table's, as for every table entry.
        EXPECT_EQ(out.lines, (Lines{"0\t" + std::string(c.fileSystem) + "\t2   MB\t2048",
                                    "1\t" + std::string(c.fileSystem) + "\t1   MB\t9216"}));
        EXPECT_EQ(out.statuses, (std::vector<std::wstring>{c.mbrStatus, c.ebrStatus}));
    }
}

TEST(MbrWalk, FollowsTheExtendedChainAndStopsAtTheExtendedEntry)
{
    Disk disk(40000);
    disk.tableEntry(0, 0, 0x07, 2048, 4096);
    disk.tableEntry(0, 1, 0x07, 6144, 4096);
    disk.tableEntry(0, 2, 0x05, 10240, 20000);
    disk.tableEntry(0, 3, 0x07, 32768, 4096); // after the extended entry: never read
    // Three EBRs; links count from the extended partition, logical starts
    // from their own EBR. The second link uses the other extended type.
    disk.tableEntry(10240, 0, 0x0C, 2048, 4096);
    // Tracing the links: the logical volume at 10240 + 2048 = 12288, the next EBR at 10240 + 8192
    // = 18432, its logical volume at 20480, then the last EBR at 10240 + 12288 = 22528 with its
    // logical volume at 24576.
    disk.tableEntry(10240, 1, 0x05, 8192, 6144);
    disk.tableEntry(18432, 0, 0x83, 2048, 2048);
    disk.tableEntry(18432, 1, 0x0F, 12288, 6144);
    disk.tableEntry(22528, 0, 0x06, 2048, 4096);
    const Outcome out = RunStandardScan(disk, false);
    EXPECT_EQ(out.result, 0u);
    // Indexes run on across primaries and logical volumes from 0 to 4, while the numbered NTFS
    // statuses count only the primaries.
    EXPECT_EQ(out.lines, (Lines{"0\tNTFS\t2   MB\t2048", "1\tNTFS\t2   MB\t6144", "2\tFAT32\t2   MB\t12288",
                                "3\textX\t1   MB\t20480", "4\tFAT16\t2   MB\t24576"}));
    EXPECT_EQ(out.statuses, (std::vector<std::wstring>{L"found NTFS 1...", L"found NTFS 2...", L"found FAT 32...",
                                                       L"found extx...", L"found FAT 16..."}));
}

TEST(MbrWalk, EndsCleanlyOnEmptyLoopingAndOutOfDiskTables)
{
    struct Case {
        const char* what;
        std::function<void(Disk&)> build;
        std::optional<Failure> failure;
        std::size_t volumes;
        UINT32 result;
    };
    const Case cases[] = {
        {"first entry empty",
         [](Disk& d) {
             d.tableEntry(0, 0, 0x00, 2048, 4096);
             d.tableEntry(0, 1, 0x07, 6144, 4096);
         },
         std::nullopt, 0, 0},
        {"all four primaries",
         [](Disk& d) {
             for (int k = 0; k < 4; ++k)
                 d.tableEntry(0, k, 0x83, 2048 + 2048 * k, 2048);
         },
         std::nullopt, 4, 0},
        // An EBR that links to itself: every pass lists its logical volume
        // again until the 50th EBR.
        {"EBR chain looping back to itself",
         [](Disk& d) {
             d.tableEntry(0, 0, 0x83, 2048, 2048);
             d.tableEntry(0, 1, 0x05, 8192, 4096);
             d.tableEntry(8192, 0, 0x83, 2048, 2048);
             // A link start of 0 counts from the extended partition at 8192 and so points back at
             // the same EBR; only the cap on EBRs ends the walk, giving the primary plus 50
             // copies.
             d.tableEntry(8192, 1, 0x05, 0, 4096);
         },
         std::nullopt, 1 + 50, 0},
        {"EBR with four logical volumes",
         [](Disk& d) {
             // All four slots of the EBR hold logical volumes and there is no link, so exactly
             // four volumes are listed and no primary.
             d.tableEntry(0, 0, 0x05, 8192, 8192);
             for (int k = 0; k < 4; ++k)
                 d.tableEntry(8192, k, 0x83, 100 + 100 * static_cast<std::uint32_t>(k), 50);
         },
         std::nullopt, 4, 0},
        {"extended partition past the disk",
         [](Disk& d) {
             d.tableEntry(0, 0, 0x83, 2048, 2048);
             // A start of 16384 equals the disk size, so the EBR lies one sector past the end;
             // only the primary is listed.
             d.tableEntry(0, 1, 0x0F, 16384, 4096);
         },
         std::nullopt, 1, 0},
        {"EBR link past the disk",
         [](Disk& d) {
             d.tableEntry(0, 0, 0x05, 8192, 8192);
             d.tableEntry(8192, 0, 0x83, 2048, 2048);
             // 8192 + 0xFFFF0000 lands far past a 16384-sector disk, so the walk stops after the
             // first logical volume.
             d.tableEntry(8192, 1, 0x05, 0xFFFF0000u, 4096);
         },
         std::nullopt, 1, 0},
        {"primary starting past the disk",
         [](Disk& d) {
             d.tableEntry(0, 0, 0x83, 2048, 2048);
             // The primary at 20000 is past the disk and the walk stops there: the valid entry at
             // 4096 after it is not listed either.
             d.tableEntry(0, 1, 0x07, 20000, 2048);
             d.tableEntry(0, 2, 0x83, 4096, 2048);
         },
         std::nullopt, 1, 0},
        {"logical volume starting past the disk",
         [](Disk& d) {
             d.tableEntry(0, 0, 0x05, 8192, 8192);
             d.tableEntry(8192, 0, 0x83, 2048, 2048);
             // The logical volume at 8192 + 9000 = 17192 lies past the disk, so the third entry is
             // never reached.
             d.tableEntry(8192, 1, 0x83, 9000, 2048);
             d.tableEntry(8192, 2, 0x83, 3000, 2048);
         },
         std::nullopt, 1, 0},
        {"EBR that cannot be read",
         [](Disk& d) {
             d.tableEntry(0, 0, 0x83, 2048, 2048);
             d.tableEntry(0, 1, 0x05, 8192, 8192);
             // Reading the EBR at 8192 fails with error 23: the primary stays listed and the scan
             // returns 23.
             d.tableEntry(8192, 0, 0x83, 2048, 2048);
         },
         Failure{8192, 23}, 1, 23},
        {"MBR that cannot be read", [](Disk& d) { d.tableEntry(0, 0, 0x83, 2048, 2048); }, Failure{0, 1117}, 0, 1117},
    };
    for (const Case& c : cases) {
        Disk disk(16384);
        c.build(disk);
        const Outcome out = RunStandardScan(disk, false, c.failure);
        EXPECT_EQ(out.volumes.size(), c.volumes) << c.what;
        EXPECT_EQ(out.result, c.result) << c.what;
        // Indexes must be consecutive from 0 whatever the walk skipped or stopped before.
        for (std::size_t i = 0; i < out.volumes.size(); ++i)
            EXPECT_EQ(out.volumes[i].indexText, CString(std::to_wstring(i))) << c.what;
    }
}

TEST(MbrWalk, AFailedReadIsNeverReportedAsSuccess)
{
    // A disk too small for an MBR: the reader fails without setting an
    // error of the system; the walk still reports a failure, and the
    // progress ends at its end.
    Disk disk(0);
    // With a window attached, the only recorded position is 1000, the same value a completed GPT
    // walk posts.
    const Outcome out = RunStandardScan(disk, false, std::nullopt, true);
    EXPECT_EQ(out.result, static_cast<UINT32>(ERROR_READ_FAULT));
    EXPECT_TRUE(out.lines.empty());
    EXPECT_EQ(out.positions, std::vector<WPARAM>{1000});
}

// A GPT disk of 8192 sectors with its entry array at LBA 2.
Disk GptDisk()
{
    // The protective entry starts at sector 1 and spans 8191 sectors, which is the rest of the
    // disk.
    Disk disk(8192);
    disk.tableEntry(0, 0, 0xEE, 1, 8191);
    disk.gptHeader(2);
    return disk;
}

TEST(GptWalk, ListsEachKindOfEntryWithItsTexts)
{
    using synthetic::kBasicDataType;
    Disk disk = GptDisk();
    disk.gptEntry(2, 0, kBasicDataType, 100, 2148, u"Basic data partition");
    disk.ntfs(100, 2048);
    // Skipped by its name before its unreadable first sector matters.
    disk.gptEntry(2, 1, synthetic::kReservedType, 2200, 2300, u"Microsoft reserved partition");
    disk.gptEntry(2, 2, kBasicDataType, 2400, 4500, u"x");
    disk.fat(2400, synthetic::Fat32(2100));
    disk.gptEntry(2, 3, kBasicDataType, 4600, 6700, u"x");
    disk.exfat(4600, 2100);
    disk.gptEntry(2, 4, kBasicDataType, 6800, 6900, u"x");
    disk.fat(6800, synthetic::Fat16(65000, 240)); // unknown FAT: never listed
    // The HFS entry spans 3·2048 + 5 sectors and is listed as 3: entries without a recognised FAT
    // or NTFS volume show (end − start) / 2048, rounded down.
    disk.gptEntry(2, 5, 0x48465300, 7000, 7000 + 3 * 2048 + 5, u"Apple HFS");
    disk.hfsPlus(7000, 512, 3000);
    disk.gptEntry(2, 6, 0x0FC63DAF, 7100, 7100 + 3 * 2048 + 100, u"Linux filesystem");
    disk.gptEntry(2, 7, kBasicDataType, 7200, 7300, u"x");
    disk.ntfs(7200, 2047); // under 1 MiB: not listed, but numbered
    disk.gptEntry(2, 8, kBasicDataType, 7400, 7500, u"x");
    disk.fat(7400, synthetic::Fat16(3000, 200));
    disk.gptEntry(2, 9, kBasicDataType, 7600, 7700, u"\u00e9t\u00e9 \U0001F600");

    // The read failure sits on the reserved entry's first sector, yet the scan still returns 0.
    const Outcome out = RunStandardScan(disk, true, Failure{2200, 23}, true);
    EXPECT_EQ(out.result, 0u);
    // Indexes skip the reserved entry and the unknown FAT, but not the NTFS under 1 MiB, which
    // takes index 5 without a line. Entries with no recognised volume are listed by their own
    // UTF-16 name, shown here as the same text.
    EXPECT_EQ(out.lines, (Lines{"0\tNTFS\t1   MB\t100", "1\tFAT32\t1  MB\t2400", "2\tFAT64\t1  MB\t4600",
                                "3\tHFS+\t3\t7000", "4\tLinux filesystem\t3\t7100", "6\tFAT16\t1  MB\t7400",
                                "7\t\u00e9t\u00e9 \U0001F600\t0\t7600"}));
    // The HFS+ volume yields "found unknown...", while the Linux entry and the last entry yield no
    // status.
    EXPECT_EQ(out.statuses,
              (std::vector<std::wstring>{L"found NTFS 1...", L"found FAT 32...", L"found FAT 64...",
                                         L"found unknown...", L"found FAT 16..."}));
    EXPECT_EQ(out.positions, std::vector<WPARAM>{1000});
}

TEST(GptWalk, StopsAtTheEntryThatEndsTheArray)
{
    struct Case {
        const char* what;
        std::function<void(Disk&)> change;
        std::size_t volumes;
    };
    // Entries are 128 bytes, four to a sector, with the first LBA at offset 0x20, so entry 5 sits
    // in sector 2 + 5/4 = 3 at byte 128 + 0x20 = 160; sector 1 offset 0x48 holds the header's
    // entry-array LBA. Each row's count is how many entries are listed before the walk stops.
    const Case cases[] = {
        {"entry 3 starts at LBA 0", [](Disk& d) { d.put64(2 + 3 / 4, (3 % 4) * 128 + 0x20, 0); }, 3},
        {"entry 5 starts at LBA 2", [](Disk& d) { d.put64(2 + 5 / 4, (5 % 4) * 128 + 0x20, 2); }, 5},
        {"entry 4 has a '0' in its type", [](Disk& d) { d.sector(3)[2] = '0'; }, 4},
        {"entry 6 starts past the disk", [](Disk& d) { d.put64(2 + 6 / 4, (6 % 4) * 128 + 0x20, 8192); }, 6},
        {"entry 2 has a negative start", [](Disk& d) { d.put64(2, 2 * 128 + 0x20, ~0ULL); }, 2},
        {"no entry is taken past the 72nd", [](Disk&) {}, 72},
        {"the array lies past the disk", [](Disk& d) { d.put64(1, 0x48, 9000); }, 0},
    };
    for (const Case& c : cases) {
        Disk disk = GptDisk();
        // Eighty entries, each starting one sector after the previous and all ending at 8000, so
        // entry i is (8000 − 100 − i) / 2048 MiB.
        for (std::size_t i = 0; i < 80; ++i)
            disk.gptEntry(2, i, 0x0FC63DAF, 100 + static_cast<std::int64_t>(i), 8000, u"data");
        c.change(disk);
        const Outcome out = RunStandardScan(disk, true);
        EXPECT_EQ(out.result, 0u) << c.what;
        EXPECT_EQ(out.volumes.size(), c.volumes) << c.what;
        if (!out.volumes.empty()) {
            // The last line shows where the walk stopped: with 3 volumes it is index 2 at start
            // 102, size 7898 / 2048 = 3.
            EXPECT_EQ(out.lines.back(), std::to_string(c.volumes - 1) + "\tdata\t" +
                                            std::to_string((8000 - 100 - (c.volumes - 1)) / 2048) + "\t" +
                                            std::to_string(100 + c.volumes - 1))
                << c.what;
        }
    }
}

TEST(GptWalk, AnUnreadablePartitionEndsTheScanWithItsError)
{
    Disk disk = GptDisk();
    disk.gptEntry(2, 0, 0x0FC63DAF, 100, 3000, u"first");
    disk.gptEntry(2, 1, 0x0FC63DAF, 3100, 6000, u"second");
    disk.gptEntry(2, 2, 0x0FC63DAF, 6100, 8000, u"third");
    // Reading the second entry's first sector at 3100 fails with error 23: the first entry stays
    // listed, the error is returned, and no position is posted even though a window is attached.
    const Outcome out = RunStandardScan(disk, true, Failure{3100, 23}, true);
    EXPECT_EQ(out.result, 23u);
    EXPECT_EQ(out.lines, Lines{"0\tfirst\t1\t100"});
    EXPECT_TRUE(out.positions.empty());
}

TEST(GptWalk, StopEndsTheWalkAfterAFileSystemEntryOnly)
{
    // An entry without a file system does not look at the stop; an NTFS or
    // FAT-family entry ends the walk after itself.
    for (const bool ntfsFirst : {true, false}) {
        Disk disk = GptDisk();
        disk.gptEntry(2, 0, 0x0FC63DAF, 100, 3000, u"data");
        disk.gptEntry(2, 1, synthetic::kBasicDataType, 3100, 6000, u"x");
        disk.gptEntry(2, 2, synthetic::kBasicDataType, 6100, 8000, u"x");
        // The NTFS and exFAT volumes trade places between entries 1 and 2; either way only entry 1
        // is listed, because the stop takes effect after the first file-system entry.
        disk.ntfs(ntfsFirst ? 3100 : 6100, 2900);
        disk.exfat(ntfsFirst ? 6100 : 3100, 2900);
        const Outcome out = RunStandardScan(disk, true, std::nullopt, false, true);
        EXPECT_EQ(out.result, 0u);
        EXPECT_EQ(out.lines, (Lines{"0\tdata\t1\t100", ntfsFirst ? "1\tNTFS\t1   MB\t3100" : "1\tFAT64\t1  MB\t3100"}));
        EXPECT_TRUE(out.positions.empty()) << "no owner window: the progress goes nowhere";
    }
}

TEST(GptWalk, WithoutTheGptChoiceTheProtectiveEntryIsAVolume)
{
    Disk disk = GptDisk();
    disk.gptEntry(2, 0, synthetic::kBasicDataType, 2048, 6143, u"x");
    disk.ntfs(2048, 4095);
    const Outcome mbr = RunStandardScan(disk, false);
    // Walked as MBR, the protective entry is the only volume: 8191 sectors from sector 1, shown as
    // 3 MB after rounding down.
    EXPECT_EQ(mbr.lines, Lines{"0\tUnknown\t3   MB\t1"});
    EXPECT_EQ(mbr.statuses, std::vector<std::wstring>{L"found UNKNOWN..."});
    const Outcome gpt = RunStandardScan(disk, true);
    // With GPT chosen, the NTFS volume is listed with its boot sector's 4095 sectors, shown as 1
    // MB.
    EXPECT_EQ(gpt.lines, Lines{"0\tNTFS\t1   MB\t2048"});
    // A disk of one sector cannot give sectors 0 and 1: walked as MBR.
    Disk tiny(1);
    tiny.tableEntry(0, 0, 0x83, 0, 1);
    // The GPT choice has no effect here: the one-sector 0x83 entry at LBA 0 is listed as extX with
    // 0 MB.
    EXPECT_EQ(RunStandardScan(tiny, true).lines, Lines{"0\textX\t0   MB\t0"});
}

} // namespace
