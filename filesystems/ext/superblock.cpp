#include "superblock.h"

using namespace ext_superblock;

namespace {
bool powerOfTwo(UINT32 value) { return value != 0 && (value & (value - 1)) == 0; }
} // namespace

ExtSuperblock ExtSuperblock::Parse(const ByteView& bytes)
{
    ExtSuperblock sb;
    sb.magicMatches = bytes.le16(kMagic) == kMagicValue;
    sb.inodeCount = bytes.le32(kInodeCount);
    sb.incompatibleFeatures = bytes.le32(kIncompatibleFeatures);
    sb.readOnlyFeatures = bytes.le32(kReadOnlyFeatures);
    const bool bit64 = (sb.incompatibleFeatures & kBit64) != 0;
    sb.blockCount = bytes.le32(kBlockCountLow);
    if (bit64)
        sb.blockCount |= static_cast<UINT64>(bytes.le32(kBlockCountHigh)) << 32;
    sb.firstDataBlock = bytes.le32(kFirstDataBlock);
    const UINT32 log = bytes.le32(kLogBlockSize) & 0x1F;
    sb.blockBytes = log <= 21 ? 1024u << log : 0;
    sb.blocksPerGroup = bytes.le32(kBlocksPerGroup);
    sb.inodesPerGroup = bytes.le32(kInodesPerGroup);
    // The first revision has no size field; a later one that says 0 means
    // the same size.
    const UINT16 inodeSize = bytes.le32(kRevisionLevel) == 0 ? 0 : bytes.le16(kInodeSize);
    sb.inodeBytes = inodeSize == 0 ? kClassicInodeBytes : inodeSize;
    sb.descriptorBytes = bit64 ? bytes.le16(kDescriptorSize) : kClassicDescriptorBytes;
    sb.blockGroupNumber = bytes.le16(kBlockGroupNumber);
    if (sb.blocksPerGroup != 0 && sb.blockCount > sb.firstDataBlock) {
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
    // A group's blocks and inodes are each tracked by a bitmap of one block.
    const UINT32 bitsPerBlock = blockBytes * 8;
    if (blocksPerGroup == 0 || blocksPerGroup > bitsPerBlock)
        return ExtFault::BlocksPerGroup;
    if (inodesPerGroup == 0 || inodesPerGroup > bitsPerBlock)
        return ExtFault::InodesPerGroup;
    if (!powerOfTwo(inodeBytes) || inodeBytes < kClassicInodeBytes || inodeBytes > blockBytes)
        return ExtFault::InodeSize;
    const bool bit64 = (incompatibleFeatures & kBit64) != 0;
    if (!powerOfTwo(descriptorBytes) || descriptorBytes > blockBytes ||
        descriptorBytes < (bit64 ? kMinDescriptorBytes64 : kClassicDescriptorBytes))
        return ExtFault::DescriptorSize;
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
    return (static_cast<UINT64>(blockGroupNumber) * blocksPerGroup + firstDataBlock) * blockBytes;
}
