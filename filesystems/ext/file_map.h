// A file's blocks as runs in file order: from an extent tree (ext4) or a
// block map of direct and indirect block numbers (ext2, ext3). Blocks no
// run covers are holes; a run whose blocks lie past the volume, or below a
// node that cannot be followed, is left out and the map marked damaged, so
// that the file reads zeros there and is reported as not saved whole.
#pragma once

#include "block_source.h"
#include "ext_fault.h"

#include "filesystems/common/bounded_walk.h"
#include "filesystems/common/mapped_run.h"
#include "imaging/byte_view.h"

#include <vector>

struct ExtFileMap {
    std::vector<MappedRun> runs;
    bool damaged = false;
    // The first rule a structure of the map broke.
    ExtFault fault = ExtFault::None;

    void Damage(ExtFault why)
    {
        damaged = true;
        if (fault == ExtFault::None)
            fault = why;
    }
};

namespace ext_extent {

// Node header: magic, entries in use, entries the node holds, depth.
constexpr std::size_t kMagic = 0;
constexpr std::size_t kEntries = 2;
constexpr std::size_t kMaxEntries = 4;
constexpr std::size_t kDepth = 6;
constexpr std::size_t kHeaderBytes = 12;
constexpr std::size_t kEntryBytes = 12;
constexpr UINT16 kMagicValue = 0xF30A;
// The deepest tree a node may start.
constexpr UINT16 kMaxDepth = 5;

// Leaf entry: first file block, length, start (high 16 and low 32 bits).
constexpr std::size_t kLeafFirst = 0;
constexpr std::size_t kLeafLength = 4;
constexpr std::size_t kLeafStartHigh = 6;
constexpr std::size_t kLeafStartLow = 8;
// A length above this marks an extent allocated but not written; its
// blocks are the length less this.
constexpr UINT16 kUnwrittenBase = 32768;

// Index entry: first file block, child node (low 32 and high 16 bits).
constexpr std::size_t kIndexFirst = 0;
constexpr std::size_t kIndexChildLow = 4;
constexpr std::size_t kIndexChildHigh = 8;

// The block area's twelve direct blocks, then single, double and triple
// indirect blocks.
constexpr std::size_t kDirectBlocks = 12;

} // namespace ext_extent

// The extent tree whose root lies in `root` (the inode's block area), up
// to file block `fileBlocks`. A node block met twice is not entered again;
// with `seen` that holds across the walks that share it (no two files share
// a block), otherwise within this walk.
ExtFileMap MapExtentTree(const ByteView& root, ExtBlockSource& source, UINT64 fileBlocks,
                         BoundedWalk* seen = nullptr);

// The block map in `area` (the inode's block area), up to file block
// `fileBlocks`. Zero entries are holes. Indirect blocks are met once, as
// the extent tree's nodes.
ExtFileMap MapBlockList(const ByteView& area, ExtBlockSource& source, UINT64 fileBlocks, BoundedWalk* seen = nullptr);

// The most file blocks each kind of map can address, for a block size.
UINT64 MaxExtentFileBlocks();
UINT64 MaxBlockListFileBlocks(UINT32 blockBytes);
