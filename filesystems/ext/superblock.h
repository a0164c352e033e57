// The ext2/3/4 superblock: 1024 bytes, 1024 bytes into the volume (copies
// lie at the start of some later groups). The fields the parser reads,
// their offsets named once, and the checks a geometry passes before any
// count or size taken from it bounds a loop or an allocation.
#pragma once

#include "ext_fault.h"

#include "imaging/byte_view.h"
#include "platform/win32/win_types.h"

#include <cstddef>
#include <vector>

namespace ext_superblock {

constexpr std::size_t kBytes = 1024;
// Where the first group's superblock lies in the volume.
constexpr UINT64 kPrimaryOffset = 1024;

constexpr std::size_t kInodeCount = 0x00;
constexpr std::size_t kBlockCountLow = 0x04;
constexpr std::size_t kFirstDataBlock = 0x14;
constexpr std::size_t kLogBlockSize = 0x18;
constexpr std::size_t kLogClusterSize = 0x1C;
constexpr std::size_t kBlocksPerGroup = 0x20;
constexpr std::size_t kClustersPerGroup = 0x24;
constexpr std::size_t kInodesPerGroup = 0x28;
constexpr std::size_t kMagic = 0x38;
constexpr std::size_t kRevisionLevel = 0x4C;
constexpr std::size_t kInodeSize = 0x58;
constexpr std::size_t kBlockGroupNumber = 0x5A;
constexpr std::size_t kCompatibleFeatures = 0x5C;
constexpr std::size_t kIncompatibleFeatures = 0x60;
constexpr std::size_t kReadOnlyFeatures = 0x64;
constexpr std::size_t kDescriptorSize = 0xFE;
constexpr std::size_t kFirstMetaGroup = 0x104;
constexpr std::size_t kBlockCountHigh = 0x150;
constexpr std::size_t kBackupGroups = 0x24C;

constexpr UINT16 kMagicValue = 0xEF53;

// Compatible features: superblock copies only in the two groups named.
constexpr UINT32 kSparseSuper2 = 0x0200;
// Incompatible features.
constexpr UINT32 kFileTypeInEntries = 0x0002;
// The descriptors of each meta group (the groups whose descriptors fill
// one block) lie in that meta group, from the first meta group on.
constexpr UINT32 kMetaGroups = 0x0010;
constexpr UINT32 kBit64 = 0x0080;
// Read-only compatible features: superblock copies only in groups 0, 1
// and the powers of 3, 5 and 7; groups counted in clusters of several
// blocks.
constexpr UINT32 kSparseSuper = 0x0001;
constexpr UINT32 kBigAlloc = 0x0200;
// Read-only compatible features under which the descriptors' "not
// initialised" flags and unused-inode counts are kept.
constexpr UINT32 kGroupDescriptorChecksum = 0x0010;
constexpr UINT32 kMetadataChecksum = 0x0400;

// The largest block the parser takes: mke2fs makes blocks up to 64 KiB,
// which kernels with pages that large mount.
constexpr UINT32 kMaxBlockBytes = 65536;
// The largest number of blocks to a cluster taken (a cluster of 256 MiB of
// 4 KiB blocks, more than mke2fs makes).
constexpr UINT32 kMaxBlocksPerCluster = 1u << 16;
// Inodes of the first revision, and of a later one that gives no size.
constexpr UINT32 kClassicInodeBytes = 128;
constexpr UINT32 kClassicDescriptorBytes = 32;
constexpr UINT32 kMinDescriptorBytes64 = 64;

} // namespace ext_superblock

struct ExtSuperblock {
    bool magicMatches = false;
    UINT32 inodeCount = 0;
    UINT64 blockCount = 0;
    UINT32 firstDataBlock = 0;
    // 1024 shifted left by the log field (its low 5 bits); 0 when it
    // overflows.
    UINT32 blockBytes = 0;
    // Blocks to a cluster: 1 without bigalloc; 0 when the cluster size
    // field is not a power of two of blocks.
    UINT32 blocksPerCluster = 1;
    UINT32 blocksPerGroup = 0;
    UINT32 clustersPerGroup = 0;
    UINT32 inodesPerGroup = 0;
    UINT32 inodeBytes = 0;
    UINT32 descriptorBytes = 0;
    UINT32 groupCount = 0;
    UINT16 blockGroupNumber = 0;
    UINT32 compatibleFeatures = 0;
    UINT32 incompatibleFeatures = 0;
    UINT32 readOnlyFeatures = 0;
    UINT32 firstMetaGroup = 0;
    UINT32 backupGroups[2] = {0, 0};

    static ExtSuperblock Parse(const ByteView& bytes);

    // The first rule the geometry breaks, or None.
    ExtFault Check() const;

    bool FileTypeInEntries() const { return (incompatibleFeatures & ext_superblock::kFileTypeInEntries) != 0; }
    // Whether the descriptors' uninitialised flags and unused counts hold.
    bool DescriptorsTrackUse() const
    {
        return (readOnlyFeatures & (ext_superblock::kGroupDescriptorChecksum | ext_superblock::kMetadataChecksum)) != 0;
    }
    // Where this superblock lies from the volume's start: 1024 for group
    // 0, the first byte of its group for a copy.
    UINT64 OwnOffset() const;
    UINT64 VolumeBytes() const { return blockCount * blockBytes; }
    // The unit in which space is given out (and an inode's sectors count
    // it): a block, or a cluster of blocks with bigalloc.
    UINT64 ClusterBytes() const { return static_cast<UINT64>(blockBytes) * blocksPerCluster; }

    // Whether group g keeps a copy of the superblock (group 0 its own).
    bool HasSuperblockCopy(UINT32 group) const;
    // The groups after group 0 that keep a copy of the superblock (and of
    // the descriptor table after it), in ascending order, at most `most`
    // of them.
    std::vector<UINT32> CopyGroups(UINT32 groups, std::size_t most = 64) const;
    // A group's first block.
    UINT64 GroupFirstBlock(UINT32 group) const
    {
        return static_cast<UINT64>(group) * blocksPerGroup + firstDataBlock;
    }
    bool MetaGroups() const { return (incompatibleFeatures & ext_superblock::kMetaGroups) != 0; }
};
