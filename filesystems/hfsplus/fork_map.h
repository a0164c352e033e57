// Where a fork's blocks lie on the volume: its extents as runs of blocks
// (never as lists of single blocks: one extent may claim four billion of
// them), held to the blocks the volume has; a run's vcn is its first block
// in the fork, its lcn the volume block it begins at. B-tree files are read
// through it, file data is written from its runs.
#pragma once

#include "fork_data.h"

#include "filesystems/common/mapped_run.h"
#include "filesystems/common/volume_range_reader.h"
#include "platform/win32/win_types.h"

#include <cstddef>
#include <memory>
#include <vector>

class ForkMap {
public:
    ForkMap() = default;
    // Blocks at or past `volumeBlocks` are not mapped; a fork is taken to
    // end at 2^62 bytes, so its offsets always fit.
    ForkMap(UINT64 blockSize, UINT64 volumeBlocks);

    // The next extent of the fork, in file order.
    void Append(UINT64 startBlock, UINT64 count);
    void Append(const HfsExtentRecord& extents);

    // File blocks the extents describe, mapped or not.
    UINT64 Blocks() const { return m_blocks; }
    const std::vector<MappedRun>& Runs() const { return m_runs; }
    // Bytes from the fork's start up to its first block that is not
    // mapped.
    UINT64 MappedBytes() const;
    UINT64 BlockSize() const { return m_blockSize; }

    // The bytes [offset, offset + length) of the fork; what is not mapped
    // or cannot be read is zeros and makes the result false.
    bool Read(VolumeRangeReader& volume, UINT64 offset, BYTE* out, std::size_t length) const;
    // The volume byte offset of a fork byte; false when it is not mapped.
    bool VolumeOffset(UINT64 offset, UINT64& volumeOffset) const;
    // Fork bytes from `offset` to the end of the run that maps it, which
    // lie one after another on the volume; 0 when it is not mapped.
    UINT64 RunBytesFrom(UINT64 offset) const;

private:
    const MappedRun* runAt(UINT64 fileBlock) const;

    UINT64 m_blockSize = 0;
    UINT64 m_volumeBlocks = 0;
    UINT64 m_maxBlocks = 0;
    UINT64 m_blocks = 0;
    std::vector<MappedRun> m_runs;
};

// A read-ahead window over a fork, for walks that read one node after
// another: a node inside the window costs no read. What the fork does not
// map, or the volume cannot give, reads as zeros.
class ForkWindow {
public:
    explicit ForkWindow(std::size_t windowBytes) : m_capacity(windowBytes) {}

    // The bytes [offset, offset + length); length at most the window.
    const BYTE* Get(VolumeRangeReader& volume, const ForkMap& fork, UINT64 offset, std::size_t length);

private:
    std::size_t m_capacity;
    std::unique_ptr<BYTE[]> m_bytes;
    std::size_t m_allocated = 0;
    UINT64 m_start = 0;
    std::size_t m_size = 0;
};
