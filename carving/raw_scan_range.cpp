/*
 * Computes the byte range the raw scan reads from a volume's start sector and size text, then
 * trims it to the sectors the disk has left after that start.
 */
#include "raw_scan_range.h"

#include "platform/win32/crt_numbers.h"

namespace {
constexpr INT64 kMiB = 0x100000;
constexpr INT64 kSector = 512;
} // namespace

RawScanRange RawScanRangeOf(const VolumeInfo& volume, UINT64 diskSectorCount)
{
    RawScanRange range;
    const INT64 mib = _wtoi64(volume.sizeText.GetString());
    if (mib <= 0 || volume.startSector < 0 || volume.startSector > INT64_MAX / kSector)
        return range;
    range.volumeOffset = volume.startSector * kSector;
    range.bytes = mib > INT64_MAX / kMiB ? INT64_MAX / kSector * kSector : mib * kMiB;
    if (diskSectorCount > 0) {
        const auto start = static_cast<UINT64>(volume.startSector);
        // Example: start 2048 on a 4096-sector disk with size "2" leaves 2048 sectors, so 2 MiB
        // becomes 1 MiB.
        const UINT64 leftSectors = start >= diskSectorCount ? 0 : diskSectorCount - start;
        if (leftSectors < static_cast<UINT64>(range.bytes / kSector))
            range.bytes = static_cast<INT64>(leftSectors) * kSector;
    }
    return range;
}
