// One entry of the group descriptor table, which starts in the block after
// the superblock's: 32 bytes each, or the superblock's descriptor size (64
// by default) when the volume has 64-bit block numbers, whose high halves
// then follow the low ones' 32 bytes.
#pragma once

#include "imaging/byte_view.h"
#include "platform/win32/win_types.h"

#include <cstddef>

namespace ext_group_descriptor {

constexpr std::size_t kInodeTableLow = 0x08;
constexpr std::size_t kFlags = 0x12;
constexpr std::size_t kUnusedInodesLow = 0x1C;
constexpr std::size_t kInodeTableHigh = 0x28;
constexpr std::size_t kUnusedInodesHigh = 0x32;
// Where the high halves begin.
constexpr std::size_t kHighHalves = 0x20;

// The group's inode table was never written (mke2fs leaves it for the
// kernel to zero later): what lies there is stale.
constexpr UINT16 kInodesUninitialised = 0x0001;

} // namespace ext_group_descriptor

struct ExtGroupDescriptor {
    UINT64 inodeTableBlock = 0;
    UINT16 flags = 0;
    // Inodes at the end of the group's table that were never used.
    UINT32 unusedInodes = 0;

    // `descriptorBytes` as the superblock gives it (32, or more with
    // 64-bit block numbers).
    static ExtGroupDescriptor Parse(const ByteView& bytes, UINT32 descriptorBytes);

    // How many inodes of the group's table hold inodes: all of them,
    // unless the volume keeps track of use (`tracksUse`) and says that the
    // table is uninitialised (none) or ends in unused inodes.
    UINT32 InodesInUse(UINT32 inodesPerGroup, bool tracksUse) const;
};
