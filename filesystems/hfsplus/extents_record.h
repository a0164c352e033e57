// A record of an extents-overflow leaf: a 12-byte key (key length, fork
// type, pad, file ID, the file block the record's first extent begins at)
// and eight more extents of that fork.
#pragma once

#include "fork_data.h"

#include "imaging/byte_view.h"
#include "platform/win32/win_types.h"

#include <cstddef>
#include <tuple>

namespace hfs_extents_key {
constexpr std::size_t kKeyLength = 0;
constexpr std::size_t kForkType = 2;
constexpr std::size_t kFileId = 4;
constexpr std::size_t kStartBlock = 8;
constexpr std::size_t kRecord = 12;

constexpr BYTE kDataFork = 0x00;
constexpr BYTE kResourceFork = 0xFF;
} // namespace hfs_extents_key

// Which fork of which file, from which of its blocks on.
struct HfsExtentKey {
    BYTE forkType = 0;
    UINT32 fileId = 0;
    UINT32 startBlock = 0;

    bool operator<(const HfsExtentKey& other) const
    {
        return std::tie(fileId, forkType, startBlock) < std::tie(other.fileId, other.forkType, other.startBlock);
    }
};

// False when the key and its eight extents do not lie whole in the node.
bool DecodeExtentsOverflowRecord(const ByteView& node, std::size_t offset, HfsExtentKey& key,
                                 HfsExtentRecord& extents);
