/*
 * Reads the parameter block from a sector's first 512 bytes and tests each field, then the layout
 * those fields imply. It returns either a record with byte offsets for the FATs, the root
 * directory and the data area, or one whose fault names the first rule broken. The field tests
 * come first, so the layout arithmetic never divides by a zero bytes-per-sector or
 * sectors-per-cluster.
 */
#include "fat_boot_sector.h"

namespace {

// Clearing the lowest set bit leaves 0 only for a single bit. Zero itself fails, so a
// sectors-per-cluster of 0 is refused.
bool PowerOfTwo(unsigned value) { return value != 0 && (value & (value - 1)) == 0; }

// The highest cluster count each width can number below its reserved
// values (FAT16's 0xFFF7 and FAT32's 0x0FFFFFF7 are the bad-cluster marks).
constexpr UINT32 kMaxFat16Clusters = 0xFFF7 - 2;
constexpr UINT32 kMaxFat32Clusters = 0x0FFFFFF7 - 2;
constexpr UINT32 kMinFat16Clusters = 4085;

} // namespace

FatBootSector FatBootSector::Parse(const ByteView& sector, FatWidth width)
{
    using namespace fat_boot;
    FatBootSector boot;
    // Each refusal returns the record as parsed so far, with its fault set.
    auto refuse = [&boot](FatFault rule) {
        boot.fault = rule;
        return boot;
    };
    // A view shorter than 512 bytes is refused before any field is read.
    if (!sector.has(0, kSectorBytes))
        return refuse(FatFault::TotalSectors);
    boot.bytesPerSector = sector.le16(kBytesPerSector);
    boot.sectorsPerCluster = sector.u8(kSectorsPerCluster);
    boot.reservedSectors = sector.le16(kReservedSectors);
    boot.fatCount = sector.u8(kFatCount);
    boot.rootEntries = sector.le16(kRootEntries);
    const UINT16 total16 = sector.le16(kTotalSectors16);
    // The 32-bit count is used only when the 16-bit one is 0. For example, 131072 sectors cannot
    // fit in 16 bits.
    boot.totalSectors = total16 != 0 ? total16 : sector.le32(kTotalSectors32);
    const UINT16 perFat16 = sector.le16(kSectorsPerFat16);

    const UINT16 bps = boot.bytesPerSector;
    if (bps != 512 && bps != 1024 && bps != 2048 && bps != 4096)
        return refuse(FatFault::BytesPerSector);
    if (!PowerOfTwo(boot.sectorsPerCluster))
        return refuse(FatFault::SectorsPerCluster);
    if (boot.reservedSectors == 0)
        return refuse(FatFault::ReservedSectors);
    if (boot.fatCount == 0)
        return refuse(FatFault::FatCount);
    // The 16-bit sectors per FAT tells the two widths apart.
    if ((width == FatWidth::Fat16) != (perFat16 != 0))
        return refuse(FatFault::OtherWidth);
    if (width == FatWidth::Fat16) {
        boot.sectorsPerFat = perFat16;
    } else {
        boot.sectorsPerFat = sector.le32(kSectorsPerFat32);
        boot.rootCluster = sector.le32(kRootCluster);
        // FAT32 keeps its root directory in clusters.
        boot.rootEntries = 0;
    }
    if (boot.sectorsPerFat == 0)
        return refuse(FatFault::FatSize);
    if (boot.totalSectors == 0)
        return refuse(FatFault::TotalSectors);

    // This rounds up. With 512 root entries and 512-byte sectors, (16384 + 511) / 512 = 32
    // sectors. On FAT32 rootEntries is 0, so this is 0.
    const UINT64 rootSectors = (UINT64{boot.rootEntries} * kRootEntryBytes + bps - 1) / bps;
    const UINT64 metaSectors = UINT64{boot.reservedSectors} + UINT64{boot.fatCount} * boot.sectorsPerFat + rootSectors;
    // The check comes before the subtraction below, so the unsigned difference cannot wrap.
    if (metaSectors >= boot.totalSectors)
        return refuse(FatFault::LayoutBeyondVolume);
    const UINT64 clusters = (boot.totalSectors - metaSectors) / boot.sectorsPerCluster;
    const unsigned entryBytes = width == FatWidth::Fat16 ? 2 : 4;
    if (clusters == 0)
        return refuse(FatFault::LayoutBeyondVolume);
    if (width == FatWidth::Fat16 && clusters < kMinFat16Clusters)
        return refuse(FatFault::TooFewClusters);
    if (clusters > (width == FatWidth::Fat16 ? kMaxFat16Clusters : kMaxFat32Clusters))
        return refuse(FatFault::TooManyClusters);
    const UINT64 fatBytes = UINT64{boot.sectorsPerFat} * bps;
    // The first two FAT entries stand for no cluster. For example, one 512-byte FAT16 sector holds
    // 256 entries, which covers 254 clusters.
    if (fatBytes / entryBytes < clusters + 2)
        return refuse(FatFault::FatTooSmall);

    boot.clusterCount = static_cast<UINT32>(clusters);
    boot.clusterBytes = UINT32{bps} * boot.sectorsPerCluster;
    boot.fatOffset = UINT64{boot.reservedSectors} * bps;
    boot.fatBytes = fatBytes;
    boot.rootDirOffset = boot.fatOffset + UINT64{boot.fatCount} * fatBytes;
    boot.rootDirBytes = UINT64{boot.rootEntries} * kRootEntryBytes;
    boot.dataOffset = metaSectors * bps;
    boot.volumeBytes = UINT64{boot.totalSectors} * bps;
    // The root cluster must lie in 2 .. clusterCount + 1.
    if (width == FatWidth::Fat32 && (boot.rootCluster < 2 || boot.rootCluster >= UINT64{boot.clusterCount} + 2))
        return refuse(FatFault::RootCluster);
    return boot;
}
