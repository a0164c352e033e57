// The exFAT boot sector (sector 0 of the volume): the fields the parser
// reads, and the rules a volume must meet before any of them is used to
// place a read.
#pragma once

#include "imaging/byte_view.h"
#include "platform/win32/win_types.h"

namespace exfat_boot {

constexpr std::size_t kFileSystemName = 3; // "EXFAT" and three blanks
constexpr std::size_t kVolumeLength = 0x48; // 64 bits, in sectors
constexpr std::size_t kFatOffset = 0x50; // 32 bits, in sectors
constexpr std::size_t kClusterHeapOffset = 0x58; // 32 bits, in sectors
constexpr std::size_t kClusterCount = 0x5C; // 32 bits
constexpr std::size_t kRootCluster = 0x60; // 32 bits
constexpr std::size_t kBytesPerSectorShift = 0x6C; // 8 bits
constexpr std::size_t kSectorsPerClusterShift = 0x6D; // 8 bits

constexpr std::size_t kSectorBytes = 512;

} // namespace exfat_boot

// Which rule refused a volume.
enum class ExFatFault {
    None,
    // The sector could not be read.
    Unreadable,
    // Bytes 3 to 7 are not "EXFAT".
    NotExFat,
    // The bytes-per-sector shift is outside 9..12 (512 bytes to 4 KiB).
    SectorShift,
    // A cluster would be larger than 32 MiB.
    ClusterShift,
    // The cluster heap does not start inside the volume.
    HeapOffset,
    // No cluster, or more than the volume holds after the heap's start.
    ClusterCount,
};

struct ExFatBootSector {
    bool nameMatches = false;
    UINT64 volumeSectors = 0;
    UINT32 fatOffsetSectors = 0;
    UINT32 heapOffsetSectors = 0;
    UINT32 clusterCount = 0;
    UINT32 rootCluster = 0;
    BYTE bytesPerSectorShift = 0;
    BYTE sectorsPerClusterShift = 0;

    static ExFatBootSector Parse(const ByteView& sector);

    // The first rule the fields break, or None.
    ExFatFault Check() const;

    // Valid once Check() gives None.
    UINT64 BytesPerSector() const { return UINT64{1} << bytesPerSectorShift; }
    UINT64 BytesPerCluster() const { return BytesPerSector() << sectorsPerClusterShift; }
    UINT64 VolumeBytes() const;
};
