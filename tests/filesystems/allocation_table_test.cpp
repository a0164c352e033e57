// The allocation table shared by FAT16, FAT32 and exFAT: entry widths and
// their end, bad and free values, cluster numbers checked against the
// volume, chains that loop or run away, and a cache that reads the table
// in pages rather than per cluster.
#include "support/memory_disk_reader.h"

#include "filesystems/common/allocation_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

// The table sits 1024 bytes into the volume, not at 0, so every entry address depends on the table
// offset being added. The damaged volume below fails exactly the 512 bytes from here.
constexpr UINT64 kTableOffset = 1024;

// A volume whose only content is a table at kTableOffset.
struct TableVolume {
    // With no stated size, the table holds clusterCount + 2 entries because data clusters are
    // numbered from 2. For example, 50 FAT16 clusters give 52 × 2 = 104 bytes. A further 512 bytes
    // follow the table inside the buffer.
    TableVolume(AllocationTableFormat entryFormat, UINT32 clusters, UINT64 statedBytes = 0)
        : format(entryFormat), clusterCount(clusters),
          tableBytes(statedBytes ? statedBytes : (UINT64{clusters} + 2) * entryFormat.entryBytes),
          bytes(static_cast<std::size_t>(kTableOffset + tableBytes + 512)), reader(bytes)
    {
        // The reader is opened and the volume attached at offset 0, so table offsets are plain
        // indices into `bytes`.
        reader.Open(CString(L""));
        volume.Attach(&reader, 0);
    }
    void Set(UINT32 cluster, UINT32 value)
    {
        // Entry n lies at kTableOffset + n × entryBytes. For example, FAT32 cluster 5 is at 1024 +
        // 20 = 1044. The cluster is not checked, so it must fall inside `bytes`.
        const std::size_t at = static_cast<std::size_t>(kTableOffset + UINT64{cluster} * format.entryBytes);
        // Writes the value little-endian over the entry's width only. For FAT16, 0xFFF8 becomes F8
        // FF, and bits above the width are dropped.
        for (unsigned i = 0; i < format.entryBytes; ++i)
            bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    // Makes each listed cluster point to the next and gives the last one `last`. For example, {5,
    // 6, 7} with 0x0FFFFFFF sets 5→6, 6→7 and 7→0x0FFFFFFF. The list must not be empty.
    void Link(std::initializer_list<UINT32> chain, UINT32 last)
    {
        const UINT32* c = chain.begin();
        for (std::size_t i = 0; i + 1 < chain.size(); ++i)
            Set(c[i], c[i + 1]);
        Set(c[chain.size() - 1], last);
    }
    // Builds a new table object on each call from the volume, offset, byte size, cluster count and
    // format held here.
    AllocationTable Table() { return AllocationTable(volume, kTableOffset, tableBytes, clusterCount, format); }

    AllocationTableFormat format;
    UINT32 clusterCount;
    UINT64 tableBytes;
    // `bytes` is declared before `reader` so that it is constructed first; `reader` is initialised
    // from it.
    std::vector<std::uint8_t> bytes;
    MemoryDiskReader reader;
    VolumeRangeReader volume;
};

// Prints each run as "first+count " with a trailing space, so an empty chain prints "" and a whole
// chain compares as one string.
std::string Runs(const ClusterChain& chain)
{
    std::string text;
    for (const ClusterRun& run : chain.runs)
        text += std::to_string(run.first) + "+" + std::to_string(run.count) + " ";
    return text;
}

TEST(AllocationTable, ChainsEndByEachWidthsRules)
{
    struct Case {
        const char* what;
        AllocationTableFormat format;
        // Entries set as (cluster, value); the chain starts at 5.
        std::vector<std::pair<UINT32, UINT32>> entries;
        UINT64 bound;
        const char* runs;
        ChainEnd end;
    };
    const auto fat16 = AllocationTableFormat::Fat16();
    const auto fat32 = AllocationTableFormat::Fat32();
    const auto exfat = AllocationTableFormat::ExFat();
    // Every case has 50 clusters, so valid numbers are 2..51, 52 and 60 lie past the volume, and 1
    // is reserved. Consecutive clusters merge into one run: 5, 6, 7, 20 gives "5+3 20+1 ". FAT32
    // drops the top four bits, so 0xF0000006 links to 6, while exFAT keeps all 32 bits. A bound
    // equal to the chain's length still reads the last entry and reports its end marker.
    const Case cases[] = {
        {"FAT16 end marker", fat16, {{5, 6}, {6, 7}, {7, 20}, {20, 0xFFF8}}, 100, "5+3 20+1 ", ChainEnd::EndMarker},
        {"FAT16 last end value", fat16, {{5, 0xFFFF}}, 100, "5+1 ", ChainEnd::EndMarker},
        {"FAT16 bad cluster", fat16, {{5, 6}, {6, 0xFFF7}}, 100, "5+2 ", ChainEnd::Bad},
        {"FAT16 free entry", fat16, {{5, 9}, {9, 0}}, 100, "5+1 9+1 ", ChainEnd::Free},
        {"FAT16 link past the volume", fat16, {{5, 6}, {6, 60}}, 100, "5+2 ", ChainEnd::OutOfRange},
        {"FAT16 link to the first cluster count + 2", fat16, {{5, 52}}, 100, "5+1 ", ChainEnd::OutOfRange},
        {"FAT16 link to reserved cluster 1", fat16, {{5, 1}}, 100, "5+1 ", ChainEnd::OutOfRange},
        {"FAT16 loop", fat16, {{5, 6}, {6, 7}, {7, 5}}, 100, "5+3 ", ChainEnd::Loop},
        {"FAT16 loop onto itself", fat16, {{5, 5}}, 100, "5+1 ", ChainEnd::Loop},
        {"FAT16 length bound", fat16, {{5, 6}, {6, 7}, {7, 8}, {8, 0xFFFF}}, 2, "5+2 ", ChainEnd::LengthBound},
        {"FAT16 bound equal to the chain", fat16, {{5, 6}, {6, 0xFFFF}}, 2, "5+2 ", ChainEnd::EndMarker},
        {"FAT32 end marker masked", fat32, {{5, 6}, {6, 0xFFFFFFF8}}, 100, "5+2 ", ChainEnd::EndMarker},
        {"FAT32 lowest end value", fat32, {{5, 0x0FFFFFF8}}, 100, "5+1 ", ChainEnd::EndMarker},
        {"FAT32 upper bits ignored in links", fat32, {{5, 0xF0000006}, {6, 0x30000009}, {9, 0x0FFFFFFF}}, 100,
         "5+2 9+1 ", ChainEnd::EndMarker},
        {"FAT32 bad cluster under reserved bits", fat32, {{5, 0xAFFFFFF7}}, 100, "5+1 ", ChainEnd::Bad},
        {"FAT32 16-bit end value is a link", fat32, {{5, 0xFFFF}}, 100, "5+1 ", ChainEnd::OutOfRange},
        {"FAT32 loop into the middle", fat32, {{5, 6}, {6, 7}, {7, 8}, {8, 6}}, 100, "5+4 ", ChainEnd::Loop},
        {"exFAT end marker", exfat, {{5, 6}, {6, 0xFFFFFFFF}}, 100, "5+2 ", ChainEnd::EndMarker},
        {"exFAT bad cluster", exfat, {{5, 0xFFFFFFF7}}, 100, "5+1 ", ChainEnd::Bad},
        {"exFAT keeps the upper bits", exfat, {{5, 0xF0000006}}, 100, "5+1 ", ChainEnd::OutOfRange},
        {"exFAT FAT32's end value is no end", exfat, {{5, 0x0FFFFFFF}}, 100, "5+1 ", ChainEnd::OutOfRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh volume per case keeps one case's entries out of the next.
        TableVolume v(c.format, 50);
        for (const auto& [cluster, value] : c.entries)
            v.Set(cluster, value);
        AllocationTable table = v.Table();
        const ClusterChain chain = ReadChain(table, 5, c.bound);
        EXPECT_EQ(Runs(chain), c.runs);
        EXPECT_EQ(chain.end, c.end);
        // The chain's cluster total must equal the sum of its run counts.
        UINT64 clusters = 0;
        for (const ClusterRun& run : chain.runs)
            clusters += run.count;
        EXPECT_EQ(chain.clusters, clusters);
    }
}

TEST(AllocationTable, StartClustersOutsideTheVolumeReadNothing)
{
    TableVolume v(AllocationTableFormat::Fat32(), 50);
    // Clusters 0 and 1 hold end values, so a walk that wrongly accepted them would report
    // EndMarker rather than OutOfRange.
    v.Set(0, 0x0FFFFFF8);
    v.Set(1, 0x0FFFFFFF);
    AllocationTable table = v.Table();
    // 52 is one past the last cluster (50 + 2), and 0xFFFFFFFF must not wrap around into range.
    for (UINT32 first : {0u, 1u, 52u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(first);
        const ClusterChain chain = ReadChain(table, first, 100);
        EXPECT_TRUE(chain.runs.empty());
        EXPECT_EQ(chain.end, ChainEnd::OutOfRange);
        EXPECT_EQ(table.Next(first).link, ChainLink::OutOfRange);
    }
    // Starts outside the volume are rejected before any page of the table is read.
    EXPECT_EQ(table.PageReads(), 0u);
    // 51 is the last valid cluster, so it is still taken as the start.
    const ClusterChain last = ReadChain(table, 51, 100);
    EXPECT_EQ(Runs(last), "51+1 ");
}

TEST(AllocationTable, ABoundLargerThanTheVolumeStopsAtItsClusterCount)
{
    // Every cluster links to the next and the last back to the first: the
    // walk ends at the loop, never beyond the volume's clusters.
    TableVolume v(AllocationTableFormat::Fat16(), 1000);
    // Clusters 2..1000 link to the next, and 1001 links back to 2, making 1000 clusters in one
    // loop.
    for (UINT32 c = 2; c < 1001; ++c)
        v.Set(c, c + 1);
    v.Set(1001, 2);
    AllocationTable table = v.Table();
    // With a bound of ~0, the walk is limited only by the loop it finds.
    const ClusterChain chain = ReadChain(table, 2, ~UINT64{0});
    EXPECT_EQ(Runs(chain), "2+1000 ");
    EXPECT_NE(chain.end, ChainEnd::EndMarker);
}

TEST(AllocationTable, LongChainsReadTheTableInPagesNotPerCluster)
{
    // 200,000 clusters of one file, stored in two pieces: 800 KB of
    // table, 13 pages of 64 KiB.
    const UINT32 count = 200000;
    // 200,002 four-byte entries make 800,008 bytes, which spans 13 pages of 65,536 bytes.
    TableVolume v(AllocationTableFormat::Fat32(), count);
    for (UINT32 c = 2; c < 100001; ++c)
        v.Set(c, c + 1);
    // The first piece is 2..100001 (100,000 clusters); it jumps to 150000, whose piece runs to
    // 200001 (50,002 clusters).
    v.Set(100001, 150000);
    for (UINT32 c = 150000; c < 200001; ++c)
        v.Set(c, c + 1);
    v.Set(200001, 0x0FFFFFFF);
    AllocationTable table = v.Table();
    const int readsBefore = v.reader.reads;
    const ClusterChain chain = ReadChain(table, 2, count);
    EXPECT_EQ(Runs(chain), "2+100000 150000+50002 ");
    EXPECT_EQ(chain.end, ChainEnd::EndMarker);
    EXPECT_LE(table.PageReads(), 13u);
    // Each page may take at most two reads from the disk reader.
    EXPECT_LE(v.reader.reads - readsBefore, 13 * 2);
    // A second walk is served from the cache.
    const std::size_t pages = table.PageReads();
    ReadChain(table, 2, count);
    EXPECT_EQ(table.PageReads(), pages);
}

TEST(AllocationTable, EntriesBeyondTheTableOrUnreadableEndTheChain)
{
    // The table claims room for clusters up to 9 only; the volume has 50.
    TableVolume shortTable(AllocationTableFormat::Fat16(), 50, 20);
    // A stated size of 20 bytes holds FAT16 entries 0..9. Cluster 10's entry, at byte 20, lies
    // outside the table.
    shortTable.Set(5, 9);
    shortTable.Set(9, 10);
    AllocationTable table = shortTable.Table();
    const ClusterChain chain = ReadChain(table, 5, 100);
    // Cluster 10 is within the volume, so it joins 9's run. Its entry then cannot be read, and the
    // chain ends Unreadable.
    EXPECT_EQ(Runs(chain), "5+1 9+2 ");
    EXPECT_EQ(chain.end, ChainEnd::Unreadable);

    // A read error in the table is not taken as free entries.
    TableVolume damaged(AllocationTableFormat::Fat32(), 50);
    damaged.Link({5, 6, 7}, 0x0FFFFFFF);
    // The failing range covers FAT32 entries 0..127, including cluster 5's. Cluster 5 is kept, but
    // the link from it is lost.
    damaged.reader.failStart = kTableOffset;
    damaged.reader.failEnd = kTableOffset + 512;
    AllocationTable broken = damaged.Table();
    const ClusterChain lost = ReadChain(broken, 5, 100);
    EXPECT_EQ(Runs(lost), "5+1 ");
    EXPECT_EQ(lost.end, ChainEnd::Unreadable);
}

TEST(AllocationTable, ClustersInNumberOrderStopAtTheVolumesLastCluster)
{
    // Clusters 11, 12 and 15 belong to other files; 49 is bad; the volume
    // ends at 51.
    TableVolume v(AllocationTableFormat::Fat16(), 50);
    v.Link({11, 12}, 0xFFFF);
    v.Set(15, 0xFFFF);
    v.Set(49, 0xFFF7);
    AllocationTable table = v.Table();
    using Taker = ClusterChain (*)(AllocationTable&, UINT32, UINT64);
    // A captureless lambda converts to the Taker function pointer, so both functions fit one case
    // table.
    const Taker consecutive = [](AllocationTable& t, UINT32 first, UINT64 count) {
        return ConsecutiveClusters(t, first, count);
    };
    struct Case {
        const char* what;
        Taker take;
        UINT32 first;
        UINT64 count;
        const char* runs;
        ChainEnd end;
    };
    // ConsecutiveClusters ignores entries: 10..14 includes the taken clusters 11 and 12, and 48
    // with 10 stops after 51. FreeClustersFrom skips taken and bad entries. From 10 with 4, it
    // takes 10, 13, 14 and 16. From 47 with 5, it skips bad cluster 49 and then runs out at 52
    // with only 4 clusters.
    const Case cases[] = {
        {"consecutive", consecutive, 10, 5, "10+5 ", ChainEnd::LengthBound},
        {"consecutive past the end", consecutive, 48, 10, "48+4 ", ChainEnd::OutOfRange},
        {"consecutive last cluster", consecutive, 51, 1, "51+1 ", ChainEnd::LengthBound},
        {"consecutive beyond", consecutive, 52, 1, "", ChainEnd::OutOfRange},
        {"consecutive from 0", consecutive, 0, 3, "", ChainEnd::OutOfRange},
        {"consecutive none", consecutive, 10, 0, "", ChainEnd::LengthBound},
        {"free", FreeClustersFrom, 10, 1, "10+1 ", ChainEnd::LengthBound},
        {"free passing over others", FreeClustersFrom, 10, 4, "10+1 13+2 16+1 ", ChainEnd::LengthBound},
        // The first cluster is taken whatever its entry says.
        {"free from an allocated one", FreeClustersFrom, 11, 2, "11+1 13+1 ", ChainEnd::LengthBound},
        {"free past the bad one to the end", FreeClustersFrom, 47, 5, "47+2 50+2 ", ChainEnd::OutOfRange},
        {"free beyond", FreeClustersFrom, 52, 1, "", ChainEnd::OutOfRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ClusterChain chain = c.take(table, c.first, c.count);
        EXPECT_EQ(Runs(chain), c.runs);
        EXPECT_EQ(chain.end, c.end);
    }
}

TEST(AllocationTable, FreeClustersAreSoughtWithinAReach)
{
    // 1.2 million clusters, all taken but the first and the last; the
    // table ends before the volume's last clusters.
    const UINT32 count = 1200000;
    TableVolume v(AllocationTableFormat::Fat32(), count);
    // Clusters 3..1200000 are marked as ending a chain; cluster 2 and cluster 1200001 stay free.
    for (UINT32 c = 3; c < count + 1; ++c)
        v.Set(c, 0x0FFFFFFF);
    AllocationTable table = v.Table();
    // The free cluster 1200001 lies beyond the search's reach, so only the start is returned and
    // the search ends OutOfRange.
    const ClusterChain far = FreeClustersFrom(table, 2, 2);
    EXPECT_EQ(Runs(far), "2+1 ");
    EXPECT_EQ(far.end, ChainEnd::OutOfRange);
    // 2^20 four-byte entries fill 64 pages of 64 KiB, and 2 more pages are allowed on top.
    EXPECT_LE(table.PageReads(), (UINT64{1} << 20) * 4 / (64 << 10) + 2);

    // A 40-byte FAT16 table holds entries 0..19. Entries 10..19 read as free, and entry 20 cannot
    // be read.
    TableVolume shortTable(AllocationTableFormat::Fat16(), 50, 40);
    AllocationTable cut = shortTable.Table();
    const ClusterChain unreadable = FreeClustersFrom(cut, 10, 30);
    EXPECT_EQ(Runs(unreadable), "10+10 ");
    EXPECT_EQ(unreadable.end, ChainEnd::Unreadable);
}

} // namespace
