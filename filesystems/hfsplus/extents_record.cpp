/*
 * Decodes one extents-overflow leaf record, its 12-byte key and eight extents, once both are known
 * to lie in the node.
 */
#include "extents_record.h"

bool DecodeExtentsOverflowRecord(const ByteView& node, std::size_t offset, HfsExtentKey& key,
                                 HfsExtentRecord& extents)
{
    namespace at = hfs_extents_key;
    // Key and extents take 12 + 64 = 76 bytes.
    if (!node.has(offset, at::kRecord + hfs_fork_data::kExtentRecordBytes))
        return false;
    key.forkType = node.u8(offset + at::kForkType);
    key.fileId = node.be32(offset + at::kFileId);
    key.startBlock = node.be32(offset + at::kStartBlock);
    extents = DecodeExtentRecord(node, offset + at::kRecord);
    return true;
}
