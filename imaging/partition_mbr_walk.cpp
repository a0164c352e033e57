// The MBR walk and the chain of extended boot records behind it.
#include "partition.h"

#include "app_shared_state.h"
#include "boot_sector_probe.h"

namespace {

constexpr std::size_t kFirstEntry = 0x1BE;
constexpr std::size_t kEntryBytes = 16;
// A chain that links back to itself would otherwise never end.
constexpr int kMaxExtendedBootRecords = 50;

bool IsExtendedType(BYTE type) { return type == 0x05 || type == 0x0F; }

struct TypeDescription {
    LPCWSTR fileSystem;
    LPCWSTR status; // nullptr: no status text
    bool countedNtfs = false; // the MBR's NTFS status carries a count
};

TypeDescription DescribeType(BYTE type, bool exFat, bool inExtendedChain)
{
    switch (type) {
    case 0x01: return {L"FAT12", nullptr};
    case 0x04:
    case 0x06:
    case 0x0E: return {L"FAT16", L"found FAT 16..."};
    case 0x0B:
    case 0x0C: return {L"FAT32", L"found FAT 32..."};
    case 0x07:
        if (exFat)
            return {L"FAT64", L"found FAT64..."};
        if (inExtendedChain)
            return {L"NTFS", L"found NTFS..."};
        return {L"NTFS", nullptr, true};
    case 0x42:
        if (!inExtendedChain)
            return {L"NTFS", L"NTFS..."};
        break;
    case 0x83: return {L"extX", inExtendedChain ? L"found extx..." : L"found ext2..."};
    default: break;
    }
    return {L"Unknown", L"found UNKNOWN..."};
}

} // namespace

struct Partition::TableWalk {
    readWriteInterface* reader = nullptr;
    UINT64 diskSectors = 0;
    // The table sector being walked (the MBR or the current EBR) and where
    // it lies.
    BYTE table[kSectorBytes] = {};
    UINT32 tableSector = 0;
    bool inExtendedChain = false;
    UINT16 number = 0;
    INT32 ntfsCount = 0;
};

// The type a Linux partition's first sector says it holds: fdisk gives
// every new partition 0x83, whatever is formatted on it later. A boot
// sector the sector scan would list decides; anything else (an ext
// volume starts with no boot sector) stays 0x83.
BYTE Partition::LinuxPartitionType(readWriteInterface* reader, UINT32 firstSector, bool& exFat)
{
    BYTE sector[kSectorBytes] = {};
    if (!ReadSectorsAt(reader, firstSector, sector, sizeof sector))
        return 0x83;
    switch (ProbeBootSector(sector, ProbeRules::SectorScan).kind) {
    case BootSectorKind::Ntfs: return 0x07;
    case BootSectorKind::ExFat: exFat = true; return 0x07;
    case BootSectorKind::Fat32: return 0x0B;
    case BootSectorKind::Fat16: return 0x06;
    default: return 0x83;
    }
}

bool Partition::RecordTableEntry(TableWalk& walk, BYTE type, UINT32 firstSector, UINT32 sectorCount)
{
    bool exFat = false;
    if (type == 0x07 || type == 0x83) {
        if (type == 0x07)
            exFat = IsExFatAt(walk.reader, firstSector);
        else
            type = LinuxPartitionType(walk.reader, firstSector, exFat);
        // The probe moved the reader; the table sector is read again before
        // the walk goes on.
        if (!ReadSectorsAt(walk.reader, walk.tableSector, walk.table, kSectorBytes))
            return false;
    }
    const TypeDescription description = DescribeType(type, exFat, walk.inExtendedChain);
    VolumeInfo volume;
    volume.fileSystem = description.fileSystem;
    volume.indexText.Format(L"%d", static_cast<int>(walk.number++));
    volume.sizeText.Format(L"%lld   MB", static_cast<long long>(sectorCount / kSectorsPerMiB));
    volume.startSector = firstSector;
    if (description.countedNtfs) {
        CString status;
        status.Format(L"found NTFS %d...", ++walk.ntfsCount);
        ShowStatus(status);
    } else if (description.status != nullptr) {
        ShowStatus(description.status);
    }
    Record(volume);
    return true;
}

UINT32 Partition::WalkMbr(readWriteInterface* reader)
{
    TableWalk walk;
    walk.reader = reader;
    walk.diskSectors = AppState().g_diskSectorCount;
    if (!ReadSectorsAt(reader, 0, walk.table, kSectorBytes)) {
        SendProgressPos(1000);
        return LastReadError();
    }
    for (std::size_t k = 0; k < 4; ++k) {
        const ByteView entry(walk.table + kFirstEntry + k * kEntryBytes, kEntryBytes);
        const BYTE type = entry.u8(4);
        const UINT32 first = entry.le32(8);
        const UINT32 count = entry.le32(12);
        if (type == 0)
            return 0;
        if (IsExtendedType(type))
            return WalkExtendedChain(walk, first);
        // A table that points past the disk is not trusted any further.
        if (first >= walk.diskSectors)
            return 0;
        if (!RecordTableEntry(walk, type, first, count))
            return LastReadError();
    }
    return 0;
}

UINT32 Partition::WalkExtendedChain(TableWalk& walk, UINT32 base)
{
    walk.inExtendedChain = true;
    // Links and logical starts are 32-bit sector numbers relative to the
    // extended partition; their sums wrap as the fields do.
    UINT32 link = 0;
    for (int record = 0; record < kMaxExtendedBootRecords; ++record) {
        const UINT32 at = base + link;
        if (at >= walk.diskSectors)
            return 0;
        walk.reader->volumeOffset = 0;
        walk.tableSector = at;
        if (!ReadSectorsAt(walk.reader, at, walk.table, kSectorBytes))
            return LastReadError();
        bool linked = false;
        for (std::size_t k = 0; k < 4 && !linked; ++k) {
            const ByteView entry(walk.table + kFirstEntry + k * kEntryBytes, kEntryBytes);
            const BYTE type = entry.u8(4);
            const UINT32 first = entry.le32(8);
            const UINT32 count = entry.le32(12);
            if (type == 0)
                return 0;
            if (IsExtendedType(type)) {
                link = first;
                linked = true;
                continue;
            }
            const UINT32 start = base + link + first;
            if (start >= walk.diskSectors)
                return 0;
            if (!RecordTableEntry(walk, type, start, count))
                return LastReadError();
        }
        if (!linked)
            return 0;
    }
    return 0;
}
