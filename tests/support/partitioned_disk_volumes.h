// The volumes of the disks tests/fixtures/partitioned_disks.sh builds, as
// each discovery reports them: number, file system, size text and start
// sector, tab-separated. They follow from the layout in that script (NTFS
// counts one sector less than its partition: the backup boot sector).
#pragma once

#include <string>
#include <vector>

namespace partitioned_disks {

using Lines = std::vector<std::string>;

// The MBR and its EBR chain: sizes from the partition table.
inline const Lines kMbrTable = {
    "0\tNTFS\t16   MB\t2048", "1\tFAT16\t128   MB\t34816", "2\tFAT32\t64   MB\t299008",
    "3\tFAT64\t16   MB\t432128", "4\textX\t8   MB\t466944",
};

// The GPT: sizes from the boot sectors; ext4 under its partition name with
// a size text without unit; the reserved partition is never listed.
inline const Lines kGptTable = {
    "0\tNTFS\t15   MB\t2048", "1\tFAT16\t128  MB\t67584", "2\tFAT32\t64  MB\t329728",
    "3\tFAT64\t16  MB\t460800", "4\tLinux filesystem\t7\t493568",
};

// The GPT disk read as MBR: its protective entry.
inline const Lines kGptDiskAsMbr = {"0\tUnknown\t255   MB\t1"};

// The sector scan, skipping each volume's contents. ext4 has no boot sector.
inline const Lines kMbrScan = {
    "0\tNTFS\t15   MB\t2048", "1\tFAT16\t128  MB\t34816", "2\tFAT32\t64  MB\t299008",
    "3\tFAT64\t16  MB\t432128",
};
inline const Lines kGptScan = {
    "0\tNTFS\t15   MB\t2048", "1\tFAT16\t128  MB\t67584", "2\tFAT32\t64  MB\t329728",
    "3\tFAT64\t16  MB\t460800",
};

// The sector scan without skipping also finds the backup boot sectors:
// NTFS at its last sector, FAT32 six sectors in, exFAT twelve.
inline const Lines kMbrScanNoSkip = {
    "0\tNTFS\t15   MB\t2048",  "1\tNTFS\t15   MB\t34815",  "2\tFAT16\t128  MB\t34816",
    "3\tFAT32\t64  MB\t299008", "4\tFAT32\t64  MB\t299014", "5\tFAT64\t16  MB\t432128",
    "6\tFAT64\t16  MB\t432140",
};

} // namespace partitioned_disks
