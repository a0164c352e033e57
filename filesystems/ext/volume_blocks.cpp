/*
 * Reads runs of blocks from the attached volume; bad ranges zero the buffer and fail, and a failed
 * multi-block read is retried block by block.
 */
#include "volume_blocks.h"

#include <cstring>

bool VolumeBlocks::ReadBlocks(UINT64 block, UINT64 count, BYTE* out)
{
    const std::size_t bytes = static_cast<std::size_t>(count * m_blockBytes);
    // Comparing count with m_blockCount - block, rather than block + count, keeps the check from
    // overflowing.
    if (m_volume == nullptr || block >= m_blockCount || count > m_blockCount - block) {
        std::memset(out, 0, bytes);
        return false;
    }
    if (m_volume->Read(OffsetOf(block), out, bytes))
        return true;
    // Each block that reads still lands in out, but the call still reports failure.
    if (count > 1) {
        for (UINT64 i = 0; i < count; ++i)
            m_volume->Read(OffsetOf(block + i), out + i * m_blockBytes, m_blockBytes);
    }
    return false;
}
