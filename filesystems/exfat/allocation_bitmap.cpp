/*
 * Answers whether a heap cluster is held by reading its bit from a bitmap that may lie in several
 * pieces on the volume. The constructor adds up the pieces' lengths. UseOf turns a cluster into a
 * byte index and has load bring in the 64 KiB page holding that byte. Only one page is kept, and
 * it is read again only when the asked byte falls in another page.
 */
#include "allocation_bitmap.h"

#include <algorithm>

namespace {
constexpr UINT64 kPageBytes = 64u << 10;
} // namespace

AllocationBitmap::AllocationBitmap(VolumeRangeReader& volume, std::vector<Piece> pieces, UINT32 clusterCount)
    : m_volume(&volume), m_pieces(std::move(pieces)), m_clusterCount(clusterCount)
{
    for (const Piece& piece : m_pieces)
        m_bytes += piece.length;
}

bool AllocationBitmap::load(UINT64 at)
{
    // The page start rounds down to a multiple of 64 KiB (at 70000 gives 65536). A repeated ask
    // returns the stored readability, so a page that failed is not retried.
    const UINT64 start = at - at % kPageBytes;
    if (start == m_pageStart)
        return m_pageReadable;
    m_pageStart = start;
    // The last page is cut to the bitmap's end, and start is below m_bytes because UseOf checks at
    // first. Bytes no piece reads stay 0.
    m_page.assign(static_cast<std::size_t>(std::min(kPageBytes, m_bytes - start)), 0);
    m_pageReadable = true;
    // The page's bytes from each piece it overlaps.
    UINT64 pieceStart = 0;
    for (const Piece& piece : m_pieces) {
        const UINT64 from = std::max(pieceStart, start);
        // This is the overlap of the page with this piece, in bitmap offsets. With pieces of 40000
        // and 50000 bytes, page 65536 takes 65536..89999 from the second piece, at its offset plus
        // 25536.
        const UINT64 to = std::min(pieceStart + piece.length, start + m_page.size());
        if (from < to &&
            !m_volume->Read(piece.offset + (from - pieceStart), m_page.data() + (from - start), static_cast<std::size_t>(to - from)))
            m_pageReadable = false;
        pieceStart += piece.length;
    }
    return m_pageReadable;
}

ClusterUse AllocationBitmap::UseOf(UINT32 cluster)
{
    // Clusters are numbered from 2, so bit 0 is cluster 2. Cluster 10 is bit 8, which is bit 0 of
    // byte 1.
    if (m_volume == nullptr || cluster < 2 || cluster >= UINT64{m_clusterCount} + 2)
        return ClusterUse::Unreadable;
    const UINT64 bit = UINT64{cluster} - 2;
    const UINT64 at = bit / 8;
    if (at >= m_bytes || !load(at))
        return ClusterUse::Unreadable;
    return (m_page[static_cast<std::size_t>(at - m_pageStart)] >> (bit % 8) & 1) != 0 ? ClusterUse::Held : ClusterUse::Free;
}
