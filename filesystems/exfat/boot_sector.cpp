/*
 * Reads the boot sector's fields at fixed offsets and checks them in a set order. First the name,
 * then the sector and cluster shifts, then whether the heap start and the heap's clusters fit
 * inside the volume. Check returns the first rule broken, so later tests may rely on the earlier
 * ones. VolumeBytes caps the sector count so the byte count cannot overflow.
 */
#include "boot_sector.h"

#include <algorithm>

namespace {

constexpr BYTE kSmallestSectorShift = 9;
constexpr BYTE kLargestSectorShift = 12;
// 32 MiB.
constexpr unsigned kLargestClusterShift = 25;

} // namespace

ExFatBootSector ExFatBootSector::Parse(const ByteView& sector)
{
    using namespace exfat_boot;
    ExFatBootSector boot;
    // Only the five letters are compared; the blanks after them are not checked.
    boot.nameMatches = sector.equals(kFileSystemName, "EXFAT", 5);
    boot.volumeSectors = sector.le64(kVolumeLength);
    boot.fatOffsetSectors = sector.le32(kFatOffset);
    boot.heapOffsetSectors = sector.le32(kClusterHeapOffset);
    boot.clusterCount = sector.le32(kClusterCount);
    boot.rootCluster = sector.le32(kRootCluster);
    boot.bytesPerSectorShift = sector.u8(kBytesPerSectorShift);
    boot.sectorsPerClusterShift = sector.u8(kSectorsPerClusterShift);
    return boot;
}

UINT64 ExFatBootSector::VolumeBytes() const
{
    // A sector count past 52 bits is cut there, so the product fits.
    const UINT64 sectors = std::min(volumeSectors, ~UINT64{0} >> kLargestSectorShift);
    // Capped to 2^52 - 1 sectors, a shift of at most 12 stays within 64 bits.
    return sectors << bytesPerSectorShift;
}

ExFatFault ExFatBootSector::Check() const
{
    if (!nameMatches)
        return ExFatFault::NotExFat;
    if (bytesPerSectorShift < kSmallestSectorShift || bytesPerSectorShift > kLargestSectorShift)
        return ExFatFault::SectorShift;
    // A byte shift of 9 with a cluster shift of 16 gives 25, which is allowed at 32 MiB; 9 with 17
    // is refused.
    if (unsigned{bytesPerSectorShift} + sectorsPerClusterShift > kLargestClusterShift)
        return ExFatFault::ClusterShift;
    // With the shifts checked no product below overflows.
    const UINT64 volume = VolumeBytes();
    const UINT64 heap = UINT64{heapOffsetSectors} << bytesPerSectorShift;
    if (heapOffsetSectors == 0 || heap >= volume)
        return ExFatFault::HeapOffset;
    const UINT64 heapBytes = UINT64{clusterCount} << (bytesPerSectorShift + sectorsPerClusterShift);
    // The product stays below 2^57 (32-bit count, shift at most 25). Also, volume - heap cannot
    // wrap, since heap < volume was checked above.
    if (clusterCount == 0 || heapBytes > volume - heap)
        return ExFatFault::ClusterCount;
    return ExFatFault::None;
}
