/*
 * Translates fork offsets into volume offsets through runs built from extents given in file order,
 * and reads fork bytes through them, zero-filling gaps; ForkWindow keeps one stretch of a fork so
 * node-by-node walks touch the volume less. Append counts every extent's blocks, mapped or not, so
 * later extents keep their file positions; runAt's binary search underlies the lookups and Read.
 */
#include "fork_map.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr UINT64 kMaxForkBytes = UINT64{1} << 62;
} // namespace

// With 4096-byte blocks a fork holds at most 2^50 blocks; a block size of 0 allows none, so Append
// then maps nothing.
ForkMap::ForkMap(UINT64 blockSize, UINT64 volumeBlocks)
    : m_blockSize(blockSize), m_volumeBlocks(volumeBlocks), m_maxBlocks(blockSize != 0 ? kMaxForkBytes / blockSize : 0)
{
}

void ForkMap::Append(UINT64 startBlock, UINT64 count)
{
    const UINT64 fileBlock = m_blocks;
    count = std::min(count, m_maxBlocks - m_blocks);
    m_blocks += count;
    // A start past the volume gets no run, and a run is cut at the volume's end: start 90, count
    // 20 on a 100-block volume maps 10.
    if (count == 0 || startBlock >= m_volumeBlocks)
        return;
    AppendMappedRun(m_runs, MappedRun{fileBlock, startBlock, std::min(count, m_volumeBlocks - startBlock), false});
}

void ForkMap::Append(const HfsExtentRecord& extents)
{
    for (const HfsExtent& extent : extents)
        Append(extent.startBlock, extent.blockCount);
}

UINT64 ForkMap::MappedBytes() const
{
    UINT64 blocks = 0;
    for (const MappedRun& run : m_runs) {
        // Stops at the first gap: runs of blocks 0..9 and 12..19 give 10 blocks.
        if (run.vcn != blocks)
            break;
        blocks += run.count;
    }
    return blocks * m_blockSize;
}

const MappedRun* ForkMap::runAt(UINT64 fileBlock) const
{
    // Runs are in file order and do not overlap.
    auto after = std::upper_bound(m_runs.begin(), m_runs.end(), fileBlock,
                                  [](UINT64 block, const MappedRun& run) { return block < run.vcn; });
    if (after == m_runs.begin())
        return nullptr;
    const MappedRun& run = *(after - 1);
    return fileBlock - run.vcn < run.count ? &run : nullptr;
}

bool ForkMap::VolumeOffset(UINT64 offset, UINT64& volumeOffset) const
{
    if (m_blockSize == 0)
        return false;
    const MappedRun* run = runAt(offset / m_blockSize);
    if (run == nullptr)
        return false;
    // Block size 4096, offset 10000: block 2, byte 1808; a run with vcn 1, lcn 50 gives (50 + 1) *
    // 4096 + 1808.
    volumeOffset = (run->lcn + (offset / m_blockSize - run->vcn)) * m_blockSize + offset % m_blockSize;
    return true;
}

UINT64 ForkMap::RunBytesFrom(UINT64 offset) const
{
    const MappedRun* run = m_blockSize != 0 ? runAt(offset / m_blockSize) : nullptr;
    // A run with vcn 1 and count 3 at block size 4096 ends at 16384, so offset 10000 leaves 6384.
    return run != nullptr ? (run->vcn + run->count) * m_blockSize - offset : 0;
}

bool ForkMap::Read(VolumeRangeReader& volume, UINT64 offset, BYTE* out, std::size_t length) const
{
    bool ok = true;
    std::size_t done = 0;
    while (done < length) {
        const UINT64 at = offset + done;
        const MappedRun* run = m_blockSize != 0 ? runAt(at / m_blockSize) : nullptr;
        if (run == nullptr) {
            // Up to the next run, or to the end, the fork holds nothing.
            UINT64 gap = length - done;
            const UINT64 block = m_blockSize != 0 ? at / m_blockSize : 0;
            auto next = std::upper_bound(m_runs.begin(), m_runs.end(), block,
                                         [](UINT64 b, const MappedRun& r) { return b < r.vcn; });
            if (next != m_runs.end())
                gap = std::min(gap, next->vcn * m_blockSize - at);
            std::memset(out + done, 0, static_cast<std::size_t>(gap));
            done += static_cast<std::size_t>(gap);
            // An unmapped gap marks the read failed, though the loop still fills the rest.
            ok = false;
            continue;
        }
        const UINT64 runEnd = (run->vcn + run->count) * m_blockSize;
        const auto piece = static_cast<std::size_t>(std::min<UINT64>(length - done, runEnd - at));
        const UINT64 source = (run->lcn + (at / m_blockSize - run->vcn)) * m_blockSize + at % m_blockSize;
        if (!volume.Read(source, out + done, piece))
            ok = false;
        done += piece;
    }
    return ok;
}

const BYTE* ForkWindow::Get(VolumeRangeReader& volume, const ForkMap& fork, UINT64 offset, std::size_t length)
{
    if (length > m_capacity)
        return nullptr;
    // Served from the window when the request lies wholly inside it; the subtraction form keeps
    // offset + length from overflowing.
    if (m_size != 0 && offset >= m_start && length <= m_size && offset - m_start <= m_size - length)
        return m_bytes.get() + (offset - m_start);
    // Only as far as the fork reaches, but at least the bytes asked for.
    const UINT64 forkEnd = fork.Blocks() * fork.BlockSize();
    const UINT64 left = forkEnd > offset ? forkEnd - offset : 0;
    // The window reads at least length bytes, else up to its capacity but not past the fork's end:
    // capacity 4 MiB, 1 MiB left and length 8192 read 1 MiB.
    const auto size = static_cast<std::size_t>(std::max<UINT64>(length, std::min<UINT64>(m_capacity, left)));
    if (m_allocated < size) {
        // The read writes every byte of the window: it is not cleared
        // first. A fork smaller than the window takes only its size.
        m_allocated = static_cast<std::size_t>(std::max<UINT64>(size, std::min<UINT64>(m_capacity, forkEnd)));
        m_bytes.reset(new BYTE[m_allocated]);
    }
    m_size = size;
    m_start = offset;
    fork.Read(volume, offset, m_bytes.get(), m_size);
    return m_bytes.get();
}
