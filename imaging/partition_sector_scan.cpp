// The advanced scan: every sector of the disk (or of a range) is tested
// for a boot sector, 1 MiB at a time.
#include "partition.h"

#include "app_shared_state.h"
#include "boot_sector_probe.h"

#include "platform/win32/last_error.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace {

constexpr UINT64 kChunkSectors = 2048;
constexpr UINT32 kChunkBytes = kChunkSectors * kSectorBytes;
constexpr std::size_t kPageBytes = 4096;
// HFS+ volume sizes above this many MiB are taken for garbage.
constexpr UINT64 kMaxHfsPlusMiB = 20971519;

bool SeekSector(readWriteInterface* reader, UINT64 sector)
{
    if (sector > static_cast<UINT64>(std::numeric_limits<INT64>::max()) / kSectorBytes)
        return false;
    return reader->Seek(static_cast<INT64>(sector * kSectorBytes), 0);
}

WPARAM Permille(UINT64 done, UINT64 total)
{
    const double fraction = std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
    return static_cast<WPARAM>(fraction * 1000.0);
}

} // namespace

struct Partition::SectorScan {
    int number = 0;
    int ntfsCount = 0;
};

UINT64 Partition::ScanSector(SectorScan& scan, const BYTE* sector, UINT64 sectorNumber)
{
    const BootSectorProbe probe = ProbeBootSector(sector, ProbeRules::SectorScan);
    if (probe.kind == BootSectorKind::Other)
        return 1;
    const UINT64 sizeMiB = probe.sizeSectors / kSectorsPerMiB;
    VolumeInfo volume;
    volume.startSector = static_cast<INT64>(sectorNumber);

    if (probe.kind == BootSectorKind::Ntfs) {
        if (sizeMiB < 1)
            return 1;
        volume.fileSystem = L"NTFS";
        volume.indexText.Format(L"%d", scan.number++);
        volume.sizeText.Format(L"%d   MB", static_cast<INT32>(static_cast<UINT32>(sizeMiB)));
        CString status;
        status.Format(L"found NTFS %d...", ++scan.ntfsCount);
        ShowStatus(status);
        RecordWithRow(volume);
        // The count leaves out the backup boot sector at the volume's end:
        // step over it too, onto the sector after the volume.
        if (!skipVolumeContents)
            return 1;
        return probe.sizeSectors == std::numeric_limits<UINT64>::max() ? probe.sizeSectors : probe.sizeSectors + 1;
    }

    if (probe.kind == BootSectorKind::HfsPlus) {
        if (sizeMiB < 1)
            return 1;
        // The header lies two sectors into its volume; a header in the
        // disk's first two sectors belongs to no volume on this disk.
        if (sizeMiB <= kMaxHfsPlusMiB && sectorNumber >= 2) {
            volume.startSector = static_cast<INT64>(sectorNumber - 2);
            volume.fileSystem = L"HFS+";
            volume.indexText.Format(L"%d", scan.number++);
            volume.sizeText.Format(L"%lld  MB", static_cast<long long>(sizeMiB));
            ShowStatus(L"found HFS+...");
            RecordWithRow(volume);
        }
        // Resume at the volume's end, even when the size was too large to list.
        return skipVolumeContents ? probe.sizeSectors - 2 : 1;
    }

    // FAT32, FAT16, FAT of unknown type and exFAT.
    ShowStatus(FatFamilyStatus(probe.kind));
    if (sizeMiB < 1)
        return 1;
    volume.fileSystem = FatFamilyFileSystem(probe.kind);
    volume.indexText.Format(L"%d", scan.number++);
    volume.sizeText.Format(L"%lld  MB", static_cast<long long>(sizeMiB));
    RecordWithRow(volume);
    // Resume at the volume's end, where an adjacent volume begins.
    return skipVolumeContents ? probe.sizeSectors : 1;
}

UINT32 Partition::ScanForVolumes(readWriteInterface* reader)
{
    EnableFilterEntries(false);
    ShowStatus(L"Scanning partition.....");
    stopRequested = 0;
    SendProgressRange(0, 1000);

    // Page-aligned: the kernel copies into aligned buffers fastest.
    std::unique_ptr<BYTE, decltype(&std::free)> buffer(static_cast<BYTE*>(std::aligned_alloc(kPageBytes, kChunkBytes)),
                                                       &std::free);
    if (!buffer) {
        EnableFilterEntries(true);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    std::memset(buffer.get(), 0, kChunkBytes);
    const UINT64 diskSectors = AppState().g_diskSectorCount;
    if (startSector >= 0)
        SeekSector(reader, static_cast<UINT64>(startSector));
    if (startSector < 0 || static_cast<UINT64>(startSector) >= diskSectors) {
        EnableFilterEntries(true);
        return 1;
    }

    const bool hasEnd = endSector != 0;
    // The first sector of the chunk; since the scan starts at the range's
    // start, also the count of sectors done.
    UINT64 chunkSector = static_cast<UINT64>(startSector);
    SectorScan scan;
    const UINT64 diskBytes = std::min<UINT64>(diskSectors, std::numeric_limits<INT64>::max() / kSectorBytes) * kSectorBytes;
    for (;;) {
        // What the image does not store reads as zeros and holds no boot
        // sector: the scan passes over it, so a huge empty disk takes the
        // time of its data, and the rows are the same.
        const UINT64 at = std::min(chunkSector, diskBytes / kSectorBytes) * kSectorBytes;
        const UINT64 resume = reader->SkipUnstored(at, diskBytes) / kSectorBytes;
        if (resume > chunkSector) {
            chunkSector = resume;
            if (hasEnd && (endSector < 0 || static_cast<UINT64>(endSector) < chunkSector))
                break;
            SendProgressPos(Permille(chunkSector, diskSectors));
            if (chunkSector >= diskSectors || !SeekSector(reader, chunkSector))
                break;
            continue;
        }
        // The last chunk stops at the disk's end; what lies past it is zeros.
        const UINT64 remaining = diskSectors - chunkSector;
        const UINT32 length = remaining < kChunkSectors ? static_cast<UINT32>(remaining * kSectorBytes) : kChunkBytes;
        if (!reader->Read(buffer.get(), length)) {
            const DWORD error = LastReadError();
            EnableFilterEntries(true);
            return error;
        }
        if (length < kChunkBytes)
            std::memset(buffer.get() + length, 0, kChunkBytes - length);
        // The range's end is compared with the chunk's start, so the chunk
        // that holds the end is examined whole.
        if (hasEnd && (endSector < 0 || static_cast<UINT64>(endSector) < chunkSector))
            break;

        // A jump that lands at or past the disk's end ends the scan; capping
        // it keeps the counts in range whatever a boot sector claims.
        const UINT64 limit = std::max(kChunkSectors, remaining);
        UINT64 i = 0;
        while (i < kChunkSectors) {
            if (stopRequested) {
                ShowStatus(L"Scanned Partitions");
                break;
            }
            const BYTE* sector = buffer.get() + i * kSectorBytes;
            // Nearly every sector fails on its first byte; test that here.
            const UINT64 advance =
                sector[0] != 0xEB && sector[0] != 'H' ? 1 : ScanSector(scan, sector, chunkSector + i);
            if (stopRequested)
                break;
            i = advance >= limit - i ? limit : i + advance;
        }
        if (stopRequested) {
            ShowStatus(L"Scanned Partitions");
            break;
        }
        chunkSector += i;
        SendProgressPos(Permille(chunkSector, diskSectors));
        if (!SeekSector(reader, chunkSector) || chunkSector >= diskSectors)
            break;
    }
    EnableFilterEntries(true);
    return 1;
}
