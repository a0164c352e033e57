// A fork's size and its first eight extents, as the volume header (for the
// special files) and file records (for the data fork) hold them; also the
// bare eight-extent record of the extents-overflow file.
#pragma once

#include "imaging/byte_view.h"
#include "platform/win32/win_types.h"

#include <array>
#include <cstddef>

namespace hfs_fork_data {
constexpr std::size_t kLogicalSize = 0;
constexpr std::size_t kClumpSize = 8;
constexpr std::size_t kTotalBlocks = 12;
constexpr std::size_t kExtents = 16;
constexpr std::size_t kBytes = 80;
// One extent: start block, block count.
constexpr std::size_t kExtentBytes = 8;
constexpr std::size_t kExtentsPerRecord = 8;
constexpr std::size_t kExtentRecordBytes = kExtentBytes * kExtentsPerRecord;
} // namespace hfs_fork_data

struct HfsExtent {
    UINT32 startBlock = 0;
    UINT32 blockCount = 0;
};

using HfsExtentRecord = std::array<HfsExtent, hfs_fork_data::kExtentsPerRecord>;

struct HfsForkData {
    UINT64 logicalSize = 0;
    UINT32 clumpSize = 0;
    UINT32 totalBlocks = 0;
    HfsExtentRecord extents{};
};

// Past the view's end the fields read as 0.
HfsExtentRecord DecodeExtentRecord(const ByteView& bytes, std::size_t offset);
HfsForkData DecodeForkData(const ByteView& bytes, std::size_t offset);
