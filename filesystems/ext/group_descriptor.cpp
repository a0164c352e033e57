/*
 * Decodes one group descriptor entry and tells how many slots of the group's inode table hold
 * inodes worth reading.
 */
#include "group_descriptor.h"

using namespace ext_group_descriptor;

ExtGroupDescriptor ExtGroupDescriptor::Parse(const ByteView& bytes, UINT32 descriptorBytes)
{
    ExtGroupDescriptor descriptor;
    descriptor.inodeTableBlock = bytes.le32(kInodeTableLow);
    descriptor.flags = bytes.le16(kFlags);
    descriptor.unusedInodes = bytes.le16(kUnusedInodesLow);
    // Only entries longer than 32 bytes carry high halves; a 64-byte entry merges the table
    // block's upper 32 bits and the unused count's upper 16.
    if (descriptorBytes > kHighHalves) {
        descriptor.inodeTableBlock |= static_cast<UINT64>(bytes.le32(kInodeTableHigh)) << 32;
        descriptor.unusedInodes |= static_cast<UINT32>(bytes.le16(kUnusedInodesHigh)) << 16;
    }
    return descriptor;
}

UINT32 ExtGroupDescriptor::InodesInUse(UINT32 inodesPerGroup, bool tracksUse) const
{
    if (!tracksUse)
        return inodesPerGroup;
    if ((flags & kInodesUninitialised) != 0)
        return 0;
    // A count past the table says nothing usable: the whole table is read.
    if (unusedInodes > inodesPerGroup)
        return inodesPerGroup;
    return inodesPerGroup - unusedInodes;
}
