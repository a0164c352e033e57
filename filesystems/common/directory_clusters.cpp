#include "directory_clusters.h"

#include <algorithm>
#include <iterator>

UINT64 ClusterRangeSet::Take(UINT64 first, UINT64 count)
{
    if (count == 0)
        return 0;
    auto next = m_ranges.upper_bound(first);
    if (next != m_ranges.begin()) {
        const auto before = std::prev(next);
        if (before->second > first)
            return 0;
    }
    UINT64 end = first + std::min(count, ~UINT64{0} - first);
    if (next != m_ranges.end() && next->first < end)
        end = next->first;
    const UINT64 taken = end - first;
    // Joined with the ranges it touches.
    UINT64 start = first;
    if (next != m_ranges.begin()) {
        const auto before = std::prev(next);
        if (before->second == first) {
            start = before->first;
            m_ranges.erase(before);
        }
    }
    if (next != m_ranges.end() && next->first == end) {
        end = next->second;
        m_ranges.erase(next);
    }
    m_ranges.emplace(start, end);
    return taken;
}

bool ClusterRangeSet::Contains(UINT64 cluster) const
{
    const auto next = m_ranges.upper_bound(cluster);
    return next != m_ranges.begin() && std::prev(next)->second > cluster;
}

namespace {

// One piece of a folder as it will be held.
struct Piece {
    UINT64 cluster = 0;
    UINT64 count = 0;
    bool stored = true;
};

} // namespace

HeldFolder ReadFolderClusters(VolumeRangeReader& volume, const ClusterGeometry& geometry,
                              const std::vector<ClusterRun>& runs, UINT64 room)
{
    HeldFolder folder;
    const UINT64 unit = geometry.clusterBytes;
    if (unit == 0)
        return folder;
    // The pieces first, so the bytes are taken at once and no larger.
    std::vector<Piece> pieces;
    UINT64 clusters = 0;
    const UINT64 most = room / unit;
    for (const ClusterRun& run : runs) {
        UINT64 cluster = run.first;
        UINT64 left = run.count;
        // Past the room the runs are followed only to learn whether the image
        // stores any of the rest: zeros hold no entry, so a folder whose
        // rest reads as zeros loses nothing.
        while (left > 0 && !folder.cut) {
            const UINT64 offset = geometry.Offset(cluster);
            bool stored = false;
            const UINT64 end = volume.StretchEnd(offset, offset + left * unit, stored);
            UINT64 count = 0;
            if (end <= offset) {
                // Past the volume: zeros to the run's end.
                stored = false;
                count = left;
            } else if (stored) {
                count = std::min(left, (end - offset + unit - 1) / unit);
            } else {
                count = (end - offset) / unit;
                // A cluster the image stores in part is read whole.
                if (count == 0) {
                    stored = true;
                    count = 1;
                }
            }
            if (stored) {
                if (clusters >= most) {
                    folder.cut = true;
                    break;
                }
                count = std::min(count, most - clusters);
                if (!pieces.empty() && pieces.back().stored && pieces.back().cluster + pieces.back().count == cluster)
                    pieces.back().count += count;
                else
                    pieces.push_back({cluster, count, true});
                clusters += count;
            } else if ((pieces.empty() || pieces.back().stored) && clusters < most) {
                // Zeros after zeros add nothing a walk would read.
                pieces.push_back({cluster, count, false});
                ++clusters;
            }
            cluster += count;
            left -= count;
        }
        if (folder.cut)
            break;
    }
    folder.bytes.assign(static_cast<std::size_t>(clusters * unit), 0);
    std::size_t at = 0;
    for (const Piece& piece : pieces) {
        if (!piece.stored) {
            folder.clusters.push_back({static_cast<UINT32>(piece.cluster), 1});
            at += static_cast<std::size_t>(unit);
            continue;
        }
        const std::size_t length = static_cast<std::size_t>(piece.count * unit);
        volume.Read(geometry.Offset(piece.cluster), folder.bytes.data() + at, length);
        folder.clusters.push_back({static_cast<UINT32>(piece.cluster), static_cast<UINT32>(piece.count)});
        at += length;
    }
    return folder;
}
