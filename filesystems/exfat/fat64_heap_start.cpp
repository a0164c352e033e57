// Which cluster-heap start the advanced parse may trust: the candidates the
// page offers, a start the volume's own bytes confirm first, and whether
// the start chosen for a rebuild is confirmed at all.
#include "fat64_class.h"

#include <algorithm>

namespace {

// A cluster is at most 32 MiB.
constexpr BYTE kLargestClusterShift = 16;

} // namespace

std::vector<UINT64> Fat64Class::ConfirmedHeapStartsFirst(const std::vector<UINT64>& offered, INT64 maxCount,
                                                         const std::vector<BYTE>& shifts)
{
    // Starts the folders agree on lead already; without files of a known
    // type nothing here could confirm another.
    if (!folderHeapStarts.empty() || !m_heapEvidence.HasSignedFiles() || maxCount <= 0)
        return offered;
    AttachVolume();
    std::vector<UINT64> clusterSizes;
    for (const BYTE shift : shifts) {
        if (shift <= kLargestClusterShift)
            clusterSizes.push_back(UINT64{512} << shift);
    }
    std::vector<std::pair<std::size_t, UINT64>> confirmed;
    for (const UINT64 clusterBytes : clusterSizes) {
        for (const UINT64 start : offered) {
            const HeapStartWeight weight = m_heapEvidence.Weigh(m_volume, start, clusterBytes, {}, 0);
            if (weight.Confirmed())
                confirmed.emplace_back(weight.Score(), start);
        }
    }
    // None of the offered starts holds the files' types: the starts their
    // signatures name on the volume (one pass over it).
    if (confirmed.empty()) {
        for (const UINT64 start : m_heapEvidence.StartsFromSignatures(
                 m_volume, clusterSizes, static_cast<std::size_t>(maxCount), [this] { return !StopRequested(); }))
            confirmed.emplace_back(0, start);
    }
    std::stable_sort(confirmed.begin(), confirmed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<UINT64> ranked;
    for (const auto& [score, start] : confirmed) {
        if (std::find(ranked.begin(), ranked.end(), start) == ranked.end())
            ranked.push_back(start);
    }
    for (const UINT64 start : offered) {
        if (std::find(ranked.begin(), ranked.end(), start) == ranked.end())
            ranked.push_back(start);
    }
    return ranked;
}

bool Fat64Class::HeapStartConfirmed(UINT64 heap)
{
    AttachVolume();
    // The boot sector's root directory speaks for its own heap and cluster
    // size only.
    UINT64 rootStart = 0;
    const ExFatBootSector boot = ExFatBootSector::Parse(ByteView(bootSector.data(), bootSector.size()));
    if (boot.Check() == ExFatFault::None && boot.rootCluster >= 2 && bytesPerCluster == boot.BytesPerCluster() &&
        heap == UINT64{boot.heapOffsetSectors} * boot.BytesPerSector())
        rootStart = heap + UINT64{boot.rootCluster - 2} * bytesPerCluster;
    return m_heapEvidence.Weigh(m_volume, heap, bytesPerCluster, foundSets, rootStart, labelPosition).Confirmed();
}
