#include "allocation_table.h"

#include "filesystems/common/bounded_walk.h"

#include <algorithm>

namespace {
// A page is read whole on first use; a FAT16 table fits in two, and the
// cache holds the table of a FAT32 volume of a few million clusters whole.
constexpr std::size_t kPageBytes = 64u << 10;
constexpr std::size_t kMaxPages = 256;
// How many allocated clusters a deleted file's free clusters may lie
// beyond its first one.
constexpr UINT64 kFreeClusterReach = UINT64{1} << 20;
} // namespace

AllocationTable::AllocationTable(VolumeRangeReader& volume, UINT64 tableOffset, UINT64 tableBytes,
                                 UINT32 clusterCount, AllocationTableFormat format)
    : m_volume(&volume), m_tableOffset(tableOffset), m_clusterCount(clusterCount), m_format(format),
      m_pageBytes(kPageBytes)
{
    if (m_format.entryBytes != 2)
        m_format.entryBytes = 4;
    // Only the entries of the volume's clusters are ever read.
    const UINT64 needed = (UINT64{clusterCount} + 2) * m_format.entryBytes;
    m_tableBytes = std::min(tableBytes, needed);
    m_pages.reserve(kMaxPages);
}

AllocationTable::Page* AllocationTable::pageOf(UINT64 index)
{
    ++m_clock;
    if (m_lastPage != nullptr && m_lastPage->index == index) {
        m_lastPage->lastUse = m_clock;
        return m_lastPage;
    }
    Page* slot = nullptr;
    for (Page& page : m_pages) {
        if (page.index == index) {
            page.lastUse = m_clock;
            m_lastPage = &page;
            return &page;
        }
        if (slot == nullptr || page.lastUse < slot->lastUse)
            slot = &page;
    }
    // Reserved up front, so pointers into the cache stay valid.
    if (m_pages.size() < kMaxPages) {
        m_pages.emplace_back();
        slot = &m_pages.back();
    }
    const UINT64 start = index * m_pageBytes;
    const std::size_t length = static_cast<std::size_t>(std::min<UINT64>(m_pageBytes, m_tableBytes - start));
    slot->index = index;
    slot->bytes.resize(length);
    slot->readable = m_volume->Read(m_tableOffset + start, slot->bytes.data(), length);
    slot->lastUse = m_clock;
    ++m_pageReads;
    m_lastPage = slot;
    return slot;
}

AllocationTable::Step AllocationTable::Next(UINT32 cluster)
{
    if (!ValidCluster(cluster))
        return {ChainLink::OutOfRange, 0};
    const UINT64 at = UINT64{cluster} * m_format.entryBytes;
    if (m_volume == nullptr || at + m_format.entryBytes > m_tableBytes)
        return {ChainLink::Unreadable, 0};
    Page* page = pageOf(at / m_pageBytes);
    if (!page->readable)
        return {ChainLink::Unreadable, 0};
    const std::size_t within = static_cast<std::size_t>(at % m_pageBytes);
    const BYTE* p = page->bytes.data() + within;
    UINT32 value = static_cast<UINT32>(p[0]) | static_cast<UINT32>(p[1]) << 8;
    if (m_format.entryBytes == 4)
        value |= static_cast<UINT32>(p[2]) << 16 | static_cast<UINT32>(p[3]) << 24;
    value &= m_format.valueMask;
    if (value >= m_format.endOfChainFrom)
        return {ChainLink::End, value};
    if (value == m_format.badCluster)
        return {ChainLink::Bad, value};
    if (value == 0)
        return {ChainLink::Free, value};
    if (!ValidCluster(value))
        return {ChainLink::OutOfRange, value};
    return {ChainLink::Next, value};
}

namespace {
ChainEnd EndOf(ChainLink link)
{
    switch (link) {
    case ChainLink::End:
        return ChainEnd::EndMarker;
    case ChainLink::Free:
        return ChainEnd::Free;
    case ChainLink::Bad:
        return ChainEnd::Bad;
    case ChainLink::Unreadable:
        return ChainEnd::Unreadable;
    case ChainLink::Next:
    case ChainLink::OutOfRange:
        break;
    }
    return ChainEnd::OutOfRange;
}

void Append(ClusterChain& chain, UINT32 cluster)
{
    if (!chain.runs.empty()) {
        ClusterRun& last = chain.runs.back();
        if (UINT64{last.first} + last.count == cluster) {
            ++last.count;
            ++chain.clusters;
            return;
        }
    }
    chain.runs.push_back({cluster, 1});
    ++chain.clusters;
}
} // namespace

ClusterChain ReadChain(AllocationTable& table, UINT32 first, UINT64 maxClusters)
{
    ClusterChain chain;
    if (!table.ValidCluster(first)) {
        chain.end = ChainEnd::OutOfRange;
        return chain;
    }
    // A chain longer than the volume's clusters repeats one, so the cluster
    // count bounds every walk even when the caller's bound does not.
    const UINT64 budget = std::min<UINT64>(maxClusters, table.ClusterCount());
    BoundedWalk walk(budget);
    UINT32 cluster = first;
    for (;;) {
        if (!walk.Visit(cluster)) {
            chain.end = walk.CycleFound() ? ChainEnd::Loop : ChainEnd::LengthBound;
            return chain;
        }
        Append(chain, cluster);
        const AllocationTable::Step step = table.Next(cluster);
        if (step.link != ChainLink::Next) {
            chain.end = EndOf(step.link);
            return chain;
        }
        if (chain.clusters >= budget) {
            chain.end = ChainEnd::LengthBound;
            return chain;
        }
        cluster = step.value;
    }
}

ClusterChain FreeClustersFrom(ClusterUseRecord& record, UINT32 first, UINT64 count)
{
    ClusterChain chain;
    chain.end = ChainEnd::OutOfRange;
    const UINT64 last = UINT64{record.ClusterCount()} + 2;
    if (first < 2 || first >= last)
        return chain;
    // The free clusters are looked for within a reach of the first one, so
    // a volume full of other files is not searched to its end for each
    // deleted file; a record that cannot be read says nothing more.
    const UINT64 reach = count + kFreeClusterReach;
    const UINT64 end = std::min<UINT64>(last, first + reach);
    for (UINT64 cluster = first; cluster < end; ++cluster) {
        if (chain.clusters == count) {
            chain.end = ChainEnd::LengthBound;
            return chain;
        }
        if (cluster == first) {
            Append(chain, static_cast<UINT32>(cluster));
            continue;
        }
        const ClusterUse use = record.UseOf(static_cast<UINT32>(cluster));
        if (use == ClusterUse::Unreadable) {
            chain.end = ChainEnd::Unreadable;
            return chain;
        }
        if (use == ClusterUse::Free)
            Append(chain, static_cast<UINT32>(cluster));
    }
    if (chain.clusters == count)
        chain.end = ChainEnd::LengthBound;
    return chain;
}

namespace {
// A FAT16 or FAT32 table: a cluster no chain holds has an entry of 0.
class TableUse : public ClusterUseRecord {
public:
    explicit TableUse(AllocationTable& table) : m_table(table) {}
    UINT32 ClusterCount() const override { return m_table.ClusterCount(); }
    ClusterUse UseOf(UINT32 cluster) override
    {
        switch (m_table.Next(cluster).link) {
        case ChainLink::Free:
            return ClusterUse::Free;
        case ChainLink::Unreadable:
            return ClusterUse::Unreadable;
        default:
            return ClusterUse::Held;
        }
    }

private:
    AllocationTable& m_table;
};
} // namespace

ClusterChain FreeClustersFrom(AllocationTable& table, UINT32 first, UINT64 count)
{
    TableUse use(table);
    return FreeClustersFrom(use, first, count);
}

ClusterChain ConsecutiveClusters(const AllocationTable& table, UINT32 first, UINT64 count)
{
    ClusterChain chain;
    if (!table.ValidCluster(first)) {
        chain.end = ChainEnd::OutOfRange;
        return chain;
    }
    const UINT64 available = UINT64{table.ClusterCount()} + 2 - first;
    const UINT64 taken = std::min(count, available);
    chain.end = taken < count ? ChainEnd::OutOfRange : ChainEnd::LengthBound;
    if (taken > 0) {
        chain.runs.push_back({first, static_cast<UINT32>(taken)});
        chain.clusters = taken;
    }
    return chain;
}
