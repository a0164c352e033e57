// The file allocation table of FAT16, FAT32 and exFAT volumes: one entry
// per cluster naming the cluster that follows it. The table is read
// through a cache of large pages, so following a chain costs no read per
// cluster, and every cluster number is checked against the volume's
// cluster count before it is used.
#pragma once

#include "filesystems/common/volume_range_reader.h"
#include "platform/win32/win_types.h"

#include <cstddef>
#include <vector>

// What the entries of one kind of table look like. The values are
// compared after `valueMask` is applied.
struct AllocationTableFormat {
    // 2 or 4.
    unsigned entryBytes = 4;
    UINT32 valueMask = 0xFFFFFFFF;
    // Values from here on end a chain.
    UINT32 endOfChainFrom = 0xFFFFFFF8;
    UINT32 badCluster = 0xFFFFFFF7;

    static AllocationTableFormat Fat16() { return {2, 0xFFFF, 0xFFF8, 0xFFF7}; }
    // The upper four bits of a FAT32 entry are reserved and ignored.
    static AllocationTableFormat Fat32() { return {4, 0x0FFFFFFF, 0x0FFFFFF8, 0x0FFFFFF7}; }
    static AllocationTableFormat ExFat() { return {4, 0xFFFFFFFF, 0xFFFFFFF8, 0xFFFFFFF7}; }
};

// How one step along a chain went.
enum class ChainLink {
    Next,        // the entry names a valid cluster
    End,         // an end-of-chain value
    Free,        // 0: the cluster belongs to no chain
    Bad,         // the bad-cluster value
    OutOfRange,  // a cluster number outside 2 .. clusterCount + 1 (1 included)
    Unreadable,  // the table's bytes for that entry could not be read
};

class AllocationTable {
public:
    AllocationTable() = default;
    // The table lies at `tableOffset` in the volume and is `tableBytes`
    // long; it describes clusters 2 .. clusterCount + 1. Entries past the
    // table's end are unreadable.
    AllocationTable(VolumeRangeReader& volume, UINT64 tableOffset, UINT64 tableBytes, UINT32 clusterCount,
                    AllocationTableFormat format);

    const AllocationTableFormat& Format() const { return m_format; }
    UINT32 ClusterCount() const { return m_clusterCount; }
    bool ValidCluster(UINT64 cluster) const { return cluster >= 2 && cluster < UINT64{m_clusterCount} + 2; }

    struct Step {
        ChainLink link = ChainLink::Unreadable;
        // The masked entry value (0 when unreadable).
        UINT32 value = 0;
    };
    // The entry of `cluster`; the cluster itself must be valid, else the
    // step is OutOfRange without a read.
    Step Next(UINT32 cluster);

    // Reads since construction, for tests of the cache.
    std::size_t PageReads() const { return m_pageReads; }

private:
    struct Page {
        UINT64 index = ~UINT64{0};
        std::vector<BYTE> bytes;
        bool readable = false;
        UINT64 lastUse = 0;
    };
    Page* pageOf(UINT64 index);

    VolumeRangeReader* m_volume = nullptr;
    UINT64 m_tableOffset = 0;
    UINT64 m_tableBytes = 0;
    UINT32 m_clusterCount = 0;
    AllocationTableFormat m_format;
    std::size_t m_pageBytes = 0;
    std::vector<Page> m_pages;
    Page* m_lastPage = nullptr;
    UINT64 m_clock = 0;
    std::size_t m_pageReads = 0;
};

// A piece of a chain: `count` clusters numbered first, first + 1, ...
struct ClusterRun {
    UINT32 first = 0;
    UINT32 count = 0;
};

// Why a chain walk stopped.
enum class ChainEnd {
    EndMarker,   // the table ended it
    LengthBound, // the caller's bound was reached first
    Loop,        // it came back to a cluster it had passed
    Free,
    Bad,
    OutOfRange,  // the start or a link named no cluster of the volume
    Unreadable,
};

struct ClusterChain {
    // In chain order; consecutive clusters merged into one run.
    std::vector<ClusterRun> runs;
    UINT64 clusters = 0;
    ChainEnd end = ChainEnd::OutOfRange;
};

// Follows the chain from `first`, taking at most `maxClusters` clusters;
// a chain that loops ends at the first cluster met again.
ClusterChain ReadChain(AllocationTable& table, UINT32 first, UINT64 maxClusters);

// Whether a cluster holds data of a live file, as a volume's record of its
// clusters tells: the allocation table's entries (FAT16, FAT32) or the
// allocation bitmap (exFAT, whose contiguous files leave their table
// entries free).
enum class ClusterUse { Free, Held, Unreadable };

class ClusterUseRecord {
public:
    virtual ~ClusterUseRecord() = default;
    // Clusters 2 .. count + 1 exist.
    virtual UINT32 ClusterCount() const = 0;
    // Asked for valid clusters only, in increasing order.
    virtual ClusterUse UseOf(UINT32 cluster) = 0;
};

// `count` free clusters from `first` on in the order of their numbers
// (`first` itself whatever the record says), passing over held ones, cut
// at the volume's last cluster, at a cluster whose use cannot be read and
// after 2^20 clusters more than `count`: the data of a deleted file whose
// chain the delete freed, which lies in the free clusters that follow its
// first one however other files were placed between its pieces. Fewer
// clusters than `count` mean the file cannot be read whole.
ClusterChain FreeClustersFrom(ClusterUseRecord& record, UINT32 first, UINT64 count);

// The same with the table's free entries as the record (FAT16, FAT32).
ClusterChain FreeClustersFrom(AllocationTable& table, UINT32 first, UINT64 count);

// `count` clusters from `first` on in the order of their numbers, cut at
// the volume's last cluster (empty when `first` is no cluster): the data
// of a file whose chain is gone, read as if it were stored in one piece.
ClusterChain ConsecutiveClusters(const AllocationTable& table, UINT32 first, UINT64 count);
