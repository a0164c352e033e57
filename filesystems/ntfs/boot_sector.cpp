/*
 * Reads the boot sector's fields at fixed little-endian offsets and derives sector, cluster and
 * MFT record sizes, each checked against the sizes NTFS can have. Parse records only whether the
 * signature matches; the size getters return 0 (512 for sectors) when fields are out of range, so
 * callers must test those results before using them.
 */
#include "boot_sector.h"

#include "ntfs_layout.h"

namespace {

// value & (value - 1) clears the lowest set bit, leaving 0 only when a single bit was set; zero
// itself is excluded first.
bool powerOfTwo(UINT64 value) { return value != 0 && (value & (value - 1)) == 0; }

} // namespace

bool IsSectorSize(UINT64 bytes) { return bytes >= 256 && bytes <= 4096 && powerOfTwo(bytes); }

bool IsClusterSize(UINT64 bytes)
{
    return bytes >= kSmallestClusterBytes && bytes <= kLargestClusterBytes && powerOfTwo(bytes);
}

NtfsBootSector NtfsBootSector::Parse(const ByteView& sector)
{
    NtfsBootSector boot;
    boot.isNtfs = sector.equals(3, "NTFS", 4);
    boot.bytesPerSector = sector.le16(0x0B);
    boot.sectorsPerCluster = sector.u8(0x0D);
    boot.totalSectors = sector.le64(0x28);
    boot.mftCluster = sector.le64(0x30);
    boot.mirrorCluster = sector.le64(0x38);
    boot.clustersPerRecord = sector.u8(0x40);
    return boot;
}

UINT64 NtfsBootSector::SectorBytes() const
{
    if (!IsSectorSize(bytesPerSector))
        return 512;
    return bytesPerSector;
}

UINT64 NtfsBootSector::SectorsPerCluster() const
{
    if (sectorsPerCluster <= 0x80)
        return sectorsPerCluster;
    // E.g. 0xF4 gives shift 12, 4096 sectors; 0xF3 and below give a shift over 12 and so 0.
    const unsigned shift = 256u - sectorsPerCluster;
    return shift > 12 ? 0 : UINT64{1} << shift;
}

UINT64 NtfsBootSector::ClusterBytes() const
{
    const UINT64 sectors = SectorsPerCluster();
    // Uses the raw bytesPerSector field, not SectorBytes(); only the product is checked.
    const UINT64 bytes = sectors * bytesPerSector;
    return IsClusterSize(bytes) ? bytes : 0;
}

UINT64 NtfsBootSector::RecordBytes() const
{
    UINT64 bytes = 0;
    // E.g. 0xF6 gives shift 10, a 1024-byte record.
    if (clustersPerRecord >= 0x80) {
        const unsigned shift = 256u - clustersPerRecord;
        if (shift > 12)
            return 0;
        bytes = UINT64{1} << shift;
    } else {
        // E.g. one 4096-byte cluster gives 4096; a ClusterBytes() of 0 gives 0, which fails the
        // check below.
        bytes = clustersPerRecord * ClusterBytes();
    }
    if (bytes < ntfs_layout::kRecordBytes || bytes > ntfs_layout::kMaxRecordBytes || !powerOfTwo(bytes))
        return 0;
    return bytes;
}
