// Recognises the first sector of a volume: NTFS, FAT and exFAT boot
// sectors and the HFS+ volume header. The partition-table walk and the
// sector scan apply slightly different rules, chosen by ProbeRules.
#pragma once

#include "byte_view.h"

#include "platform/win32/win_types.h"

enum class BootSectorKind { Other, Ntfs, Fat32, Fat16, FatUnknown, ExFat, HfsPlus };

enum class ProbeRules {
    // A partition's first sector: NTFS needs no name; FAT16 has 200 or 256
    // sectors per FAT; HFS+ is probed separately.
    PartitionTable,
    // Any sector of the disk: NTFS must carry its name; FAT16 may also have
    // 128 sectors per FAT; HFS+ headers are recognised.
    SectorScan,
};

struct BootSectorProbe {
    BootSectorKind kind = BootSectorKind::Other;
    // The volume's size in 512-byte sectors as the sector states it (0 for
    // a FAT boot sector of unknown type).
    UINT64 sizeSectors = 0;
};

constexpr std::size_t kSectorBytes = 512;
constexpr UINT64 kSectorsPerMiB = 2048;

// Classifies one 512-byte sector.
BootSectorProbe ProbeBootSector(const BYTE* sector, ProbeRules rules);

// The structural test for a FAT boot sector, whatever its OEM name: the
// jump, a sane parameter block, and a FAT region that fits the volume.
bool IsFatBootSector(const ByteView& sector);

// The jump, then the letters EXFA where the name starts.
bool IsExFatBootSector(const ByteView& sector);

// "H+" followed by a zero byte (the high byte of the version).
bool IsHfsPlusHeader(const ByteView& sector);

// The file-system name and the status text of a FAT-family boot sector
// (FAT32, FAT16, FAT of unknown type, exFAT).
LPCWSTR FatFamilyFileSystem(BootSectorKind kind);
LPCWSTR FatFamilyStatus(BootSectorKind kind);
