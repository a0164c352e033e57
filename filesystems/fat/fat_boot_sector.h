// The boot sector of a FAT16 or FAT32 volume (sector 0): the parameter
// block the parsers read and the layout it implies. The OEM name is not
// tested (Linux's mkfs.fat writes "mkfs.fat"); the parameters themselves
// are, so a sector of any other file system, or a hostile one, is refused
// by a named rule before anything is read from where it points.
#pragma once

#include "imaging/byte_view.h"
#include "platform/win32/win_types.h"

namespace fat_boot {
constexpr std::size_t kSectorBytes = 512;
constexpr std::size_t kBytesPerSector = 0x0B;   // 16 bits
constexpr std::size_t kSectorsPerCluster = 0x0D; // 8 bits
constexpr std::size_t kReservedSectors = 0x0E;  // 16 bits
constexpr std::size_t kFatCount = 0x10;         // 8 bits
constexpr std::size_t kRootEntries = 0x11;      // 16 bits
constexpr std::size_t kTotalSectors16 = 0x13;   // 16 bits
constexpr std::size_t kSectorsPerFat16 = 0x16;  // 16 bits; 0 on FAT32
constexpr std::size_t kTotalSectors32 = 0x20;   // 32 bits, when the 16-bit count is 0
constexpr std::size_t kSectorsPerFat32 = 0x24;  // 32 bits
constexpr std::size_t kRootCluster = 0x2C;      // 32 bits
constexpr std::size_t kRootEntryBytes = 32;
} // namespace fat_boot

// Which rule refused a boot sector.
enum class FatFault {
    None,
    // Not 512, 1024, 2048 or 4096.
    BytesPerSector,
    // 0 or not a power of two.
    SectorsPerCluster,
    ReservedSectors,
    FatCount,
    // The 16-bit sectors per FAT says the other width: not 0 on FAT32, 0
    // on FAT16.
    OtherWidth,
    // A FAT32 sectors-per-FAT of 0.
    FatSize,
    TotalSectors,
    // The reserved sectors, FATs and root directory leave no data area.
    LayoutBeyondVolume,
    // The FAT has fewer entries than the data area has clusters.
    FatTooSmall,
    // Fewer than 4085 clusters: a 12-bit FAT, never read as 16-bit.
    TooFewClusters,
    // More clusters than the entry width can number.
    TooManyClusters,
    // FAT32's root-directory cluster is no cluster of the volume.
    RootCluster,
};

enum class FatWidth { Fat16, Fat32 };

struct FatBootSector {
    FatFault fault = FatFault::None;

    UINT16 bytesPerSector = 0;
    BYTE sectorsPerCluster = 0;
    UINT16 reservedSectors = 0;
    BYTE fatCount = 0;
    UINT16 rootEntries = 0;
    UINT32 totalSectors = 0;
    UINT32 sectorsPerFat = 0;
    UINT32 rootCluster = 0;

    // The layout, in bytes from the volume's start.
    UINT64 fatOffset = 0;
    UINT64 fatBytes = 0;
    // FAT16's fixed root directory (0 bytes on FAT32).
    UINT64 rootDirOffset = 0;
    UINT64 rootDirBytes = 0;
    // Where cluster 2 starts.
    UINT64 dataOffset = 0;
    UINT32 clusterBytes = 0;
    // Clusters 2 .. clusterCount + 1 exist.
    UINT32 clusterCount = 0;
    UINT64 volumeBytes = 0;

    bool Valid() const { return fault == FatFault::None; }
    // Volume byte offset of a valid cluster.
    UINT64 ClusterOffset(UINT32 cluster) const { return dataOffset + UINT64{cluster - 2} * clusterBytes; }

    static FatBootSector Parse(const ByteView& sector, FatWidth width);
};
