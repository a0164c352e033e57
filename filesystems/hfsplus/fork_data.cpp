#include "fork_data.h"

HfsExtentRecord DecodeExtentRecord(const ByteView& bytes, std::size_t offset)
{
    HfsExtentRecord record{};
    for (std::size_t i = 0; i < record.size(); ++i) {
        const std::size_t at = offset + i * hfs_fork_data::kExtentBytes;
        record[i].startBlock = bytes.be32(at);
        record[i].blockCount = bytes.be32(at + 4);
    }
    return record;
}

HfsForkData DecodeForkData(const ByteView& bytes, std::size_t offset)
{
    HfsForkData fork;
    fork.logicalSize = bytes.be64(offset + hfs_fork_data::kLogicalSize);
    fork.clumpSize = bytes.be32(offset + hfs_fork_data::kClumpSize);
    fork.totalBlocks = bytes.be32(offset + hfs_fork_data::kTotalBlocks);
    fork.extents = DecodeExtentRecord(bytes, offset + hfs_fork_data::kExtents);
    return fork;
}
