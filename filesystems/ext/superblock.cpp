/*
 * Decodes the superblock's raw fields and derives block size, cluster ratio, inode and descriptor
 * sizes and the group count; Check then tests that geometry and returns the first fault found. The
 * other methods read only what Parse filled in. The copy lookups tell which groups hold backup
 * superblocks under sparse_super2, sparse_super or neither.
 */
#include "superblock.h"

#include <algorithm>
#include <initializer_list>

using namespace ext_superblock;

namespace {
bool powerOfTwo(UINT32 value) { return value != 0 && (value & (value - 1)) == 0; }
} // namespace

ExtSuperblock ExtSuperblock::Parse(const ByteView& bytes)
{
    ExtSuperblock sb;
    sb.magicMatches = bytes.le16(kMagic) == kMagicValue;
    sb.inodeCount = bytes.le32(kInodeCount);
    sb.compatibleFeatures = bytes.le32(kCompatibleFeatures);
    sb.incompatibleFeatures = bytes.le32(kIncompatibleFeatures);
    sb.readOnlyFeatures = bytes.le32(kReadOnlyFeatures);
    const bool bit64 = (sb.incompatibleFeatures & kBit64) != 0;
    sb.blockCount = bytes.le32(kBlockCountLow);
    if (bit64)
        sb.blockCount |= static_cast<UINT64>(bytes.le32(kBlockCountHigh)) << 32;
    sb.firstDataBlock = bytes.le32(kFirstDataBlock);
    const UINT32 log = bytes.le32(kLogBlockSize) & 0x1F;
    // Log 2 gives 4096; logs above 21 give 0, which Check reports as a block size fault.
    sb.blockBytes = log <= 21 ? 1024u << log : 0;
    sb.blocksPerGroup = bytes.le32(kBlocksPerGroup);
    sb.clustersPerGroup = bytes.le32(kClustersPerGroup);
    if ((sb.readOnlyFeatures & kBigAlloc) != 0) {
        // Clusters are at least a block: the cluster field's log counts
        // from 1 KiB as the block field's does.
        const UINT32 clusterLog = bytes.le32(kLogClusterSize);
        // Example: block log 2 and cluster log 6 give ratio log 4, 16 blocks to a cluster; a
        // cluster log below the block's or more than 16 above it leaves 0.
        const UINT32 ratioLog = clusterLog >= log && clusterLog - log <= 16 ? clusterLog - log : 32;
        sb.blocksPerCluster = ratioLog <= 16 ? 1u << ratioLog : 0;
    }
    sb.firstMetaGroup = bytes.le32(kFirstMetaGroup);
    sb.backupGroups[0] = bytes.le32(kBackupGroups);
    sb.backupGroups[1] = bytes.le32(kBackupGroups + 4);
    sb.inodesPerGroup = bytes.le32(kInodesPerGroup);
    // The first revision has no size field; a later one that says 0 means
    // the same size.
    const UINT16 inodeSize = bytes.le32(kRevisionLevel) == 0 ? 0 : bytes.le16(kInodeSize);
    sb.inodeBytes = inodeSize == 0 ? kClassicInodeBytes : inodeSize;
    // Without 64-bit block numbers the size field is ignored and each entry takes 32 bytes.
    sb.descriptorBytes = bit64 ? bytes.le16(kDescriptorSize) : kClassicDescriptorBytes;
    sb.blockGroupNumber = bytes.le16(kBlockGroupNumber);
    if (sb.blocksPerGroup != 0 && sb.blockCount > sb.firstDataBlock) {
        // Groups round up: 8193 blocks from first data block 1 at 8192 per group make one group;
        // the count is capped at UINT32's largest value.
        const UINT64 groups = (sb.blockCount - sb.firstDataBlock + sb.blocksPerGroup - 1) / sb.blocksPerGroup;
        sb.groupCount = groups > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<UINT32>(groups);
    }
    return sb;
}

ExtFault ExtSuperblock::Check() const
{
    if (!magicMatches)
        return ExtFault::Magic;
    if (blockBytes == 0 || blockBytes > kMaxBlockBytes)
        return ExtFault::BlockSize;
    // A group's clusters (its blocks, without bigalloc) and its inodes are
    // each tracked by a bitmap of one block.
    const UINT32 bitsPerBlock = blockBytes * 8;
    if (blocksPerCluster == 0 || blocksPerCluster > kMaxBlocksPerCluster)
        return ExtFault::BlocksPerGroup;
    // The division relies on the test before having made blocksPerCluster nonzero; with bigalloc,
    // the group's blocks must equal its clusters times blocksPerCluster.
    if (blocksPerGroup == 0 || blocksPerGroup / blocksPerCluster > bitsPerBlock ||
        (blocksPerCluster > 1 && blocksPerGroup != static_cast<UINT64>(clustersPerGroup) * blocksPerCluster))
        return ExtFault::BlocksPerGroup;
    if (inodesPerGroup == 0 || inodesPerGroup > bitsPerBlock)
        return ExtFault::InodesPerGroup;
    if (!powerOfTwo(inodeBytes) || inodeBytes < kClassicInodeBytes || inodeBytes > blockBytes)
        return ExtFault::InodeSize;
    const bool bit64 = (incompatibleFeatures & kBit64) != 0;
    if (!powerOfTwo(descriptorBytes) || descriptorBytes > blockBytes ||
        descriptorBytes < (bit64 ? kMinDescriptorBytes64 : kClassicDescriptorBytes))
        return ExtFault::DescriptorSize;
    // The last clause keeps VolumeBytes within 64 bits; blockBytes is known nonzero here.
    if (firstDataBlock >= blockCount || groupCount == 0 || blockCount > (~UINT64{0}) / blockBytes)
        return ExtFault::GroupCount;
    if (inodeCount == 0 || static_cast<UINT64>(inodeCount) > static_cast<UINT64>(groupCount) * inodesPerGroup)
        return ExtFault::InodeCount;
    return ExtFault::None;
}

UINT64 ExtSuperblock::OwnOffset() const
{
    if (blockGroupNumber == 0)
        return kPrimaryOffset;
    // Example: group 3 with 8192 blocks per group and first data block 1 starts at block 24577,
    // and the offset is that block times blockBytes.
    return (static_cast<UINT64>(blockGroupNumber) * blocksPerGroup + firstDataBlock) * blockBytes;
}

bool ExtSuperblock::HasSuperblockCopy(UINT32 group) const
{
    if (group == 0)
        return true;
    if ((compatibleFeatures & kSparseSuper2) != 0)
        return group == backupGroups[0] || group == backupGroups[1];
    if (group == 1 || (readOnlyFeatures & kSparseSuper) == 0)
        return true;
    // Powers of 3, 5 and 7 are odd, so an even group cannot hold a copy.
    if (group % 2 == 0)
        return false;
    // Each base is raised until it reaches the group: group 25 meets 5 squared, while 15 is passed
    // by all three bases.
    for (const UINT32 base : {3u, 5u, 7u}) {
        UINT64 power = base;
        while (power < group)
            power *= base;
        if (power == group)
            return true;
    }
    return false;
}

std::vector<UINT32> ExtSuperblock::CopyGroups(UINT32 groups, std::size_t most) const
{
    std::vector<UINT32> copies;
    if ((compatibleFeatures & kSparseSuper2) != 0) {
        for (const UINT32 group : backupGroups) {
            if (group != 0 && group < groups)
                copies.push_back(group);
        }
    } else if ((readOnlyFeatures & kSparseSuper) != 0) {
        if (groups > 1)
            copies.push_back(1);
        // With 30 groups this adds 3, 9, 27, 5, 25 and 7 after 1; sorting puts them in order.
        for (const UINT64 base : {3u, 5u, 7u}) {
            for (UINT64 power = base; power < groups; power *= base)
                copies.push_back(static_cast<UINT32>(power));
        }
    } else {
        for (UINT32 group = 1; group < groups && copies.size() < most; ++group)
            copies.push_back(group);
    }
    std::sort(copies.begin(), copies.end());
    // Dropping repeats merges two equal sparse_super2 backup groups before the list is cut to
    // `most`.
    copies.erase(std::unique(copies.begin(), copies.end()), copies.end());
    if (copies.size() > most)
        copies.resize(most);
    return copies;
}
