#include "boot_sector.h"

NtfsBootSector NtfsBootSector::Parse(const ByteView& sector)
{
    NtfsBootSector boot;
    boot.isNtfs = sector.equals(3, "NTFS", 4);
    boot.bytesPerSector = sector.le16(0x0B);
    boot.sectorsPerCluster = sector.u8(0x0D);
    boot.totalSectors = sector.le64(0x28);
    boot.mftCluster = sector.le64(0x30);
    return boot;
}

UINT64 NtfsBootSector::ClusterBytes() const
{
    UINT64 sectors = sectorsPerCluster;
    if (sectorsPerCluster > 0x80) {
        const unsigned shift = 256u - sectorsPerCluster;
        if (shift > 12)
            return 0;
        sectors = UINT64{1} << shift;
    }
    const UINT64 bytes = sectors * bytesPerSector;
    if (bytes < 512 || bytes > (2u << 20) || (bytes & (bytes - 1)) != 0)
        return 0;
    return bytes;
}
