/*
 * Decodes big-endian extent records and fork data: when the whole structure lies in the view,
 * fields are loaded straight from its bytes; otherwise each field is read through the view, so
 * those past its end read as 0.
 */
#include "fork_data.h"

#include "big_endian.h"

namespace {

// Fills all eight extents of a record from `at`, which must have 64 readable bytes; callers check
// that first.
void loadExtents(const BYTE* at, HfsExtentRecord& record)
{
    for (HfsExtent& extent : record) {
        extent.startBlock = LoadBe32(at);
        extent.blockCount = LoadBe32(at + 4);
        at += hfs_fork_data::kExtentBytes;
    }
}

} // namespace

HfsExtentRecord DecodeExtentRecord(const ByteView& bytes, std::size_t offset)
{
    HfsExtentRecord record{};
    if (bytes.has(offset, hfs_fork_data::kExtentRecordBytes)) {
        loadExtents(bytes.data() + offset, record);
        return record;
    }
    // Fallback for a record the view cuts off: extent i lies at offset + 8i, so the third starts
    // 16 bytes in.
    for (std::size_t i = 0; i < record.size(); ++i) {
        const std::size_t at = offset + i * hfs_fork_data::kExtentBytes;
        record[i].startBlock = bytes.be32(at);
        record[i].blockCount = bytes.be32(at + 4);
    }
    return record;
}

HfsForkData DecodeForkData(const ByteView& bytes, std::size_t offset)
{
    namespace at = hfs_fork_data;
    HfsForkData fork;
    if (bytes.has(offset, at::kBytes)) {
        const BYTE* data = bytes.data() + offset;
        fork.logicalSize = LoadBe64(data + at::kLogicalSize);
        fork.clumpSize = LoadBe32(data + at::kClumpSize);
        fork.totalBlocks = LoadBe32(data + at::kTotalBlocks);
        loadExtents(data + at::kExtents, fork.extents);
        return fork;
    }
    fork.logicalSize = bytes.be64(offset + at::kLogicalSize);
    fork.clumpSize = bytes.be32(offset + at::kClumpSize);
    fork.totalBlocks = bytes.be32(offset + at::kTotalBlocks);
    fork.extents = DecodeExtentRecord(bytes, offset + at::kExtents);
    return fork;
}
