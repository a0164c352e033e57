// The NTFS on-disk structures, each from bytes made here: boot sector,
// update-sequence fix-up, attribute walk, run lists, attribute lists,
// the unnamed data stream and LZNT1.
#include "filesystems/ntfs/attribute_list.h"
#include "filesystems/ntfs/boot_sector.h"
#include "filesystems/ntfs/data_stream.h"
#include "filesystems/ntfs/lznt1.h"
#include "filesystems/ntfs/mft_position.h"
#include "filesystems/ntfs/mft_record.h"
#include "filesystems/ntfs/run_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the value low byte first, as NTFS stores 16-bit fields; bits above 16 are dropped.
void put16(Bytes& b, std::size_t at, unsigned value)
{
    b[at] = static_cast<std::uint8_t>(value & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(Bytes& b, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

TEST(NtfsBootSector, ClusterSizeFromItsFields)
{
    struct Case {
        unsigned bytesPerSector;
        unsigned sectorsPerCluster;
        std::uint64_t clusterBytes;
    };
    // Cluster bytes are sector bytes times sectors per cluster, e.g. 512 × 8 = 4096. 0xF8 read as
    // a signed byte is −8, giving 2^8 = 256 sectors and 131,072 bytes. Zero sectors, 3 (not a
    // power of two), zero-byte sectors and 0xF0 (2^16 sectors, 32 MiB) all give 0.
    const Case cases[] = {
        {512, 8, 4096},   {512, 1, 512},      {4096, 1, 4096}, {512, 128, 65536},
        {512, 0xF8, 131072}, // 2^8 sectors: how large clusters are stored
        {512, 0, 0},      {512, 3, 0},        {0, 8, 0},       {512, 0xF0, 0},
    };
    for (const Case& c : cases) {
        Bytes sector(512, 0);
        // isNtfs rests on "NTFS" at offset 3. Offset 0x0B holds bytes per sector and 0x0D sectors
        // per cluster.
        std::memcpy(sector.data() + 3, "NTFS", 4);
        put16(sector, 0x0B, c.bytesPerSector);
        sector[0x0D] = static_cast<std::uint8_t>(c.sectorsPerCluster);
        const NtfsBootSector boot = NtfsBootSector::Parse(ByteView(sector.data(), sector.size()));
        EXPECT_TRUE(boot.isNtfs);
        EXPECT_EQ(boot.ClusterBytes(), c.clusterBytes) << c.bytesPerSector << " x " << c.sectorsPerCluster;
    }
}

// Sectors of other sizes than 512 bytes and the MFT record size, which
// the boot sector gives as clusters per record or, from 0x80 on, as a
// negative power of two; sizes the parser cannot read give 0 (the caller
// keeps 1024-byte records and 512-byte sectors).
TEST(NtfsBootSector, SectorAndRecordSizeFromItsFields)
{
    struct Case {
        unsigned bytesPerSector;
        unsigned sectorsPerCluster;
        unsigned clustersPerRecord;
        std::uint64_t sectorBytes;
        std::uint64_t recordBytes;
    };
    // 0xF6 is −10, a record of 2^10 = 1024 bytes; 0xF5 gives 2048 and 0xF4 gives 4096. 0x01 is one
    // cluster, e.g. 4096 × 1, or 512 × 2 = 1024. Only 1024, 2048 and 4096 come back. 0xF7 (512),
    // 0xF3 (8192) and 0x02 with 4096-byte clusters (8192) give 0, as do 0x00, 0x80, 0x7F and one
    // cluster of zero bytes. Sector sizes of 0, 128, 3000 and 8192 read as 512.
    const Case cases[] = {
        {512, 8, 0xF6, 512, 1024},   // as mkntfs writes it
        {1024, 4, 0xF6, 1024, 1024}, // mkntfs -s 1024
        {2048, 2, 0xF5, 2048, 2048}, // mkntfs -s 2048
        {4096, 1, 0x01, 4096, 4096}, // mkntfs -s 4096: one cluster
        {256, 16, 0xF6, 256, 1024},  {512, 2, 0x01, 512, 1024}, {512, 8, 0xF4, 512, 4096},
        // Sizes that are no record size the parser reads, or no sector.
        {512, 8, 0x00, 512, 0},  {512, 8, 0x02, 512, 0},  {512, 8, 0xF7, 512, 0}, {512, 8, 0xF3, 512, 0},
        {512, 8, 0x80, 512, 0},  {512, 8, 0x7F, 512, 0},  {0, 8, 0xF6, 512, 1024}, {8192, 1, 0xF6, 512, 1024},
        {3000, 1, 0xF6, 512, 1024}, {128, 8, 0xF6, 512, 1024}, {512, 0, 0x01, 512, 0},
    };
    for (const Case& c : cases) {
        Bytes sector(512, 0);
        std::memcpy(sector.data() + 3, "NTFS", 4);
        put16(sector, 0x0B, c.bytesPerSector);
        sector[0x0D] = static_cast<std::uint8_t>(c.sectorsPerCluster);
        // Offset 0x40 holds the clusters-per-record field.
        sector[0x40] = static_cast<std::uint8_t>(c.clustersPerRecord);
        const NtfsBootSector boot = NtfsBootSector::Parse(ByteView(sector.data(), sector.size()));
        SCOPED_TRACE(std::to_string(c.bytesPerSector) + " x " + std::to_string(c.sectorsPerCluster) + ", record field " +
                     std::to_string(c.clustersPerRecord));
        EXPECT_EQ(boot.SectorBytes(), c.sectorBytes);
        EXPECT_EQ(boot.RecordBytes(), c.recordBytes);
    }
}

// A record of 4096 bytes has an update-sequence entry for the end of each
// of its eight 512-byte blocks; its own header gives its size only when
// the allocated size and the entry count agree.
TEST(MftRecordFixups, LargerRecordsRestoreTheEndOfEvery512Bytes)
{
    // The update sequence array at 48 has nine entries: the sequence number, left as 0xABAB from
    // the fill, and one saved pair per 512-byte block. Each block ends in 0x0707, and restoring
    // does not depend on those ends matching the sequence number.
    Bytes raw(4096, 0xAB);
    std::memcpy(raw.data(), "FILE", 4);
    put16(raw, 4, 48);
    put16(raw, 6, 9);
    // Offset 28 holds the record's allocated size.
    put32(raw, 28, 4096);
    for (unsigned k = 1; k <= 8; ++k) {
        put16(raw, 512 * k - 2, 0x0707);
        put16(raw, 48 + 2 * k, 0x1100 + k);
    }
    // 4096 allocated bytes and 9 = 4096 / 512 + 1 entries agree.
    EXPECT_EQ(RecordBytesFromHeader(raw.data()), 4096u);
    MftRecord record;
    record.Load(raw.data(), 4096);
    ASSERT_EQ(record.View().size(), 4096u);
    for (unsigned k = 1; k <= 8; ++k) {
        // Block k's last two bytes come back as entry k, e.g. 0x1101 at offset 510.
        EXPECT_EQ(record.View().le16(512 * k - 2), 0x1100 + k) << k;
    }

    struct Case {
        std::uint32_t allocated;
        unsigned usaCount;
        std::size_t recordBytes;
    };
    // Only 1024, 2048 and 4096 with a count of size / 512 + 1 give a size. 4096 with 3 entries
    // disagrees. 8192 with 17, 512 with 2 and 3072 with 7 agree but are not read, and 0 gives 0.
    const Case cases[] = {{1024, 3, 1024}, {2048, 5, 2048}, {4096, 9, 4096}, {4096, 3, 0},
                          {8192, 17, 0},   {512, 2, 0},     {3072, 7, 0},    {0, 0, 0}};
    for (const Case& c : cases) {
        put32(raw, 28, c.allocated);
        put16(raw, 6, c.usaCount);
        EXPECT_EQ(RecordBytesFromHeader(raw.data()), c.recordBytes) << c.allocated << " / " << c.usaCount;
    }
}

TEST(MftRecordFixups, RestoresOnlySectorEndsInsideTheRecord)
{
    struct Case {
        const char* what;
        unsigned usaOffset;
        unsigned usaCount;
        bool firstRestored;
        bool secondRestored;
    };
    // A 1024-byte record has two block ends, 510 and 1022, restored from the entries at usaOffset
    // + 2 and + 4. Extra entries are ignored, and a count of 2 restores only the first. At offset
    // 1020 the second entry would lie at 1024, outside the record; at 1023 even the first would
    // end past it.
    const Case cases[] = {
        {"usual", 48, 3, true, true},
        {"more entries than sectors", 48, 9, true, true},
        {"one sector only", 48, 2, true, false},
        {"no entries", 48, 0, false, false},
        {"array at the record's end", 1020, 3, true, false},
        {"array past the record", 1023, 3, false, false},
    };
    for (const Case& c : cases) {
        Bytes raw(1024, 0xAB);
        std::memcpy(raw.data(), "FILE", 4);
        put16(raw, 4, c.usaOffset);
        put16(raw, 6, c.usaCount);
        put16(raw, 510, 0x0707);
        put16(raw, 1022, 0x0707);
        // Entries are written only where they fit in the record. At offset 1020 the first entry
        // lands on 1022 itself, so raw[1022] becomes 0x11 and the second check still holds.
        if (c.usaOffset + 4 <= 1024)
            put16(raw, c.usaOffset + 2, 0x1111);
        if (c.usaOffset + 6 <= 1024)
            put16(raw, c.usaOffset + 4, 0x2222);
        Bytes fixed(1024);
        // fixed is a separate buffer; the checks compare it with raw as read.
        ApplyFixups(raw.data(), fixed.data());
        EXPECT_EQ(fixed[510], c.firstRestored ? 0x11 : raw[510]) << c.what;
        EXPECT_EQ(fixed[1022], c.secondRestored ? 0x22 : raw[1022]) << c.what;
        // Everything else is the record as read.
        EXPECT_TRUE(std::equal(raw.begin(), raw.begin() + 510, fixed.begin())) << c.what;
    }
}

TEST(MftRecordAttributes, TheWalkStaysInsideTheRecord)
{
    struct Case {
        const char* what;
        unsigned firstOffset;
        std::uint32_t firstLength;
        int attributesSeen;
    };
    // The first attribute, at 56, is followed by one of type 0x30 and then the end marker. A
    // length of 0 yields the first attribute and stops. An offset of 2000 yields none, and so does
    // 1020, where the 8-byte type and length would not fit. A length of 0x7FFFFFFF yields the
    // first attribute, clipped to the record, and stops.
    const Case cases[] = {
        {"two attributes and the end marker", 56, 0x18, 2},
        {"length 0 stops after the attribute", 56, 0, 1},
        {"first attribute past the record", 2000, 0x18, 0},
        {"first attribute in the last bytes", 1020, 0x18, 0},
        {"length past the record", 56, 0x7FFFFFFF, 1},
    };
    for (const Case& c : cases) {
        Bytes raw(1024, 0);
        std::memcpy(raw.data(), "FILE", 4);
        put16(raw, 4, 48);
        put16(raw, 20, c.firstOffset);
        // Fields are written only where the 8-byte type and length fit inside the 1024 bytes.
        if (c.firstOffset + 8 <= 1024) {
            put32(raw, c.firstOffset, 0x10);
            put32(raw, c.firstOffset + 4, c.firstLength);
            raw[c.firstOffset + 8] = 0;
            // A resident value said to lie past the attribute.
            put32(raw, c.firstOffset + 16, 900);
            put16(raw, c.firstOffset + 20, 24);
        }
        // The second attribute follows a first of 0x18 bytes. In the length-0 and over-long cases
        // it is written but never reached.
        const unsigned second = c.firstOffset + 0x18;
        if (second + 8 <= 1024) {
            put32(raw, second, 0x30);
            put32(raw, second + 4, 0x18);
            put32(raw, second + 0x18, 0xFFFFFFFFu);
        }
        MftRecord record;
        record.Load(raw.data());
        int seen = 0;
        ForEachAttribute(record, [&](const AttributeView& attribute) {
            ++seen;
            // Each attribute's bytes end within the 1024-byte record, even when its length field
            // says more.
            EXPECT_LE(attribute.Offset() + attribute.Bytes().size(), 1024u) << c.what;
            const ByteView value = attribute.Value();
            if (value.size() > 0) {
                EXPECT_LE(value.data() + value.size(), record.bytes.data() + 1024) << c.what;
            }
            return true;
        });
        EXPECT_EQ(seen, c.attributesSeen) << c.what;
    }
}

// One $DATA attribute as a record holds it.
struct DataAttribute {
    bool resident = false;
    std::uint8_t nameLength = 0;
    // Resident: the value's length. Non-resident: the extent.
    std::uint32_t valueLength = 0;
    std::uint64_t startVcn = 0;
    std::uint64_t lastVcn = 0;
    std::uint16_t flags = 0;
    std::uint64_t realSize = 0;
};

// A record of the given $DATA attributes (each non-resident one with one
// run of its clusters).
MftRecord recordWith(const std::vector<DataAttribute>& attributes, bool extension)
{
    Bytes raw(1024, 0);
    std::memcpy(raw.data(), "FILE", 4);
    put16(raw, 4, 48);
    put16(raw, 20, 56);
    // A non-zero base reference at offset 32 marks an extension record.
    if (extension)
        put32(raw, 32, 5);
    std::size_t at = 56;
    for (const DataAttribute& a : attributes) {
        // Resident: a 24-byte header plus the value, rounded up to 8, so 300 gives 324 and then
        // 328. Non-resident: 64 header bytes, the run and padding make 80.
        const std::size_t length = a.resident ? (24 + a.valueLength + 7) / 8 * 8 : 80;
        put32(raw, at, 0x80);
        put32(raw, at + 4, static_cast<std::uint32_t>(length));
        raw[at + 8] = a.resident ? 0 : 1;
        raw[at + 9] = a.nameLength;
        put16(raw, at + 12, a.flags);
        if (a.resident) {
            put32(raw, at + 16, a.valueLength);
            put16(raw, at + 20, 24);
        } else {
            for (int i = 0; i < 8; ++i) {
                raw[at + 16 + i] = static_cast<std::uint8_t>(a.startVcn >> (8 * i));
                raw[at + 24 + i] = static_cast<std::uint8_t>(a.lastVcn >> (8 * i));
                // The allocated size at 40 is the extent's clusters × 4096, e.g. VCNs 4 to 9 give
                // 24,576. The real (48) and initialized (56) sizes both take realSize.
                raw[at + 40 + i] = static_cast<std::uint8_t>(((a.lastVcn - a.startVcn + 1) * 4096) >> (8 * i));
                raw[at + 48 + i] = static_cast<std::uint8_t>(a.realSize >> (8 * i));
                raw[at + 56 + i] = static_cast<std::uint8_t>(a.realSize >> (8 * i));
            }
            put16(raw, at + 32, 64);
            // One run: a two-byte count, a two-byte offset.
            raw[at + 64] = 0x22;
            put16(raw, at + 65, static_cast<unsigned>(a.lastVcn - a.startVcn + 1));
            // Every run starts at LCN 0x100; only the VCNs and sizes matter here.
            put16(raw, at + 67, 0x100);
        }
        at += length;
    }
    // The end marker follows the last attribute.
    put32(raw, at, 0xFFFFFFFFu);
    MftRecord record;
    record.Load(raw.data());
    return record;
}

TEST(UnnamedData, TheSizesAloneAgreeWithTheWholeStream)
{
    // Fields in order: resident, name length, value length, start VCN, last VCN, flags, real size.
    // first covers VCNs 0–3 with a size of 14000, and second covers 4–9 with a stored size of 1.
    const DataAttribute resident{true, 0, 300};
    const DataAttribute emptyResident{true, 0, 0};
    const DataAttribute named{true, 4, 50};
    const DataAttribute first{false, 0, 0, 0, 3, 0, 14000};
    const DataAttribute second{false, 0, 0, 4, 9, 0, 1};
    const DataAttribute overlapping{false, 0, 0, 2, 6, 0, 1};
    const DataAttribute compressed{false, 0, 0, 0, 15, 1, 60000};
    const DataAttribute backwards{false, 0, 0, 9, 3, 0, 1};
    const struct {
        const char* what;
        std::vector<DataAttribute> base;
        std::vector<DataAttribute> extension;
    } cases[] = {
        {"no data", {}, {}},
        {"a named stream only", {named}, {}},
        {"resident", {named, resident}, {}},
        {"empty resident", {emptyResident}, {}},
        {"two resident values", {resident, emptyResident}, {}},
        {"one extent", {first}, {}},
        {"compressed", {compressed}, {}},
        {"extents out of order", {second, first}, {}},
        {"an overlapping extent", {first, overlapping, second}, {}},
        {"no first extent", {second}, {}},
        {"last VCN before the first", {backwards}, {}},
        {"extents in an extension record", {}, {second, first}},
        {"split between base and extension", {first}, {second}},
        {"resident in the base, extents elsewhere", {resident}, {first}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileRecordSet records;
        records.base = recordWith(c.base, false);
        if (!c.extension.empty())
            records.extensions.push_back(recordWith(c.extension, true));
        // CollectUnnamedData gathers the runs and the resident value. UnnamedDataSizes must give
        // the same sizes and flags for every layout without gathering either.
        const DataStream whole = CollectUnnamedData(records, 4096);
        const DataStream sizes = UnnamedDataSizes(records, 4096);
        EXPECT_EQ(sizes.present, whole.present);
        EXPECT_EQ(sizes.resident, whole.resident);
        EXPECT_EQ(sizes.inBase, whole.inBase);
        EXPECT_EQ(sizes.viaList, whole.viaList);
        EXPECT_EQ(sizes.flags, whole.flags);
        EXPECT_EQ(sizes.compressionUnit, whole.compressionUnit);
        EXPECT_EQ(sizes.allocSize, whole.allocSize);
        EXPECT_EQ(sizes.realSize, whole.realSize);
        EXPECT_EQ(sizes.initSize, whole.initSize);
        EXPECT_EQ(sizes.clusterCount, whole.clusterCount);
        EXPECT_TRUE(sizes.runs.empty());
        EXPECT_TRUE(sizes.residentValue.empty());
        if (whole.resident) {
            EXPECT_EQ(whole.residentValue.size(), whole.realSize);
        }
    }
    // A few of the cases, checked against what they hold.
    FileRecordSet records;
    records.base = recordWith({second, first}, false);
    const DataStream stream = UnnamedDataSizes(records, 4096);
    // The size is taken from the extent starting at VCN 0 (14000), not from `second`, which is
    // listed before it. The clusters add up to 4 + 6 = 10.
    EXPECT_EQ(stream.realSize, 14000u);
    EXPECT_EQ(stream.clusterCount, 10u);
    records.base = recordWith({second}, false);
    // With no extent from VCN 0, the size runs to the end of the last VCN: (9 + 1) × 4096 =
    // 40,960.
    EXPECT_EQ(UnnamedDataSizes(records, 4096).realSize, 10u * 4096);
    records.base = recordWith({named, resident}, false);
    // The named stream is passed over, and the unnamed resident value gives 300.
    EXPECT_EQ(UnnamedDataSizes(records, 4096).realSize, 300u);
}

TEST(RunList, DecodesCountsOffsetsAndSparseRuns)
{
    struct Case {
        const char* what;
        Bytes bytes;
        // The total number of VCNs that the decoded runs may cover.
        std::uint64_t maxClusters;
        std::vector<DataRun> runs;
    };
    // Each run's LCN is the previous one plus its signed offset: in "negative offset" the second
    // run's 0xF0 reads −16, so 256 − 16 = 240. A sparse run leaves the running LCN alone, so 32 +
    // 16 = 48. With room for 6 clusters, a second 4-cluster run would reach 8: it and every later
    // run are dropped, even the 1-cluster one that would fit.
    const Case cases[] = {
        {"one run", {0x21, 0x10, 0x00, 0x01, 0x00}, 100, {{256, 16, false}}},
        {"negative offset", {0x21, 0x10, 0x00, 0x01, 0x11, 0x05, 0xF0, 0x00}, 100, {{256, 16, false}, {240, 5, false}}},
        {"sparse run keeps the LCN",
         {0x11, 0x02, 0x20, 0x01, 0x08, 0x11, 0x02, 0x10, 0x00},
         100,
         {{32, 2, false}, {0, 8, true}, {48, 2, false}}},
        {"24-bit offset -1", {0x31, 0x01, 0x10, 0x00, 0x00, 0x31, 0x01, 0xFF, 0xFF, 0xFF}, 10, {{16, 1, false}, {15, 1, false}}},
        {"eight-byte fields",
         {0x88, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0},
         10,
         {{std::uint64_t{1} << 40, 1, false}}},
        {"runs past the VCN count are dropped",
         {0x11, 0x04, 0x10, 0x11, 0x04, 0x10, 0x11, 0x01, 0x10},
         6,
         {{16, 4, false}}},
        {"a field wider than 8 bytes ends the list", {0x11, 0x01, 0x10, 0x91, 0x01}, 10, {{16, 1, false}}},
        {"an LCN below 0 ends the list", {0x11, 0x01, 0x02, 0x11, 0x01, 0xF0}, 10, {{2, 1, false}}},
        {"a truncated run ends the list", {0x11, 0x01, 0x02, 0x32, 0x01}, 10, {{2, 1, false}}},
        {"no end byte", {0x11, 0x03, 0x04}, 10, {{4, 3, false}}},
    };
    for (const Case& c : cases) {
        const auto runs = DecodeRunList(ByteView(c.bytes.data(), c.bytes.size()), c.maxClusters);
        ASSERT_EQ(runs.size(), c.runs.size()) << c.what;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].lcn, c.runs[i].lcn) << c.what << " run " << i;
            EXPECT_EQ(runs[i].count, c.runs[i].count) << c.what << " run " << i;
            EXPECT_EQ(runs[i].sparse, c.runs[i].sparse) << c.what << " run " << i;
        }
    }
}

TEST(MftPosition, RecordsFollowTheRunsWhateverTheClusterSize)
{
    // Two runs: clusters 100–102 and 500–501.
    const std::vector<DataRun> runs = {{100, 3, false}, {500, 2, false}};
    struct Case {
        std::uint64_t clusterBytes;
        std::uint64_t record;
        bool found;
        std::uint64_t position;
    };
    // With 4096-byte clusters, four 1024-byte records share a cluster. Record 5 is the second
    // record of cluster 101, at 101 × 4096 + 1024. The first run holds records 0 to 11, so 12
    // starts the second run at 500, 19 is the last of cluster 501, and 20 is past both runs. With
    // 1024-byte clusters, record 4 is the second cluster of run two, at 501 × 1024.
    const Case cases[] = {
        {4096, 0, true, 100 * 4096},
        {4096, 5, true, 101 * 4096 + 1024},
        {4096, 12, true, 500 * 4096},
        {4096, 19, true, 501 * 4096 + 3072},
        {4096, 20, false, 0},
        // One record per pair of 512-byte clusters; an odd run's last
        // record takes the cluster after it.
        {512, 0, true, 100 * 512},
        {512, 1, true, 102 * 512},
        {512, 2, true, 500 * 512},
        {512, 3, false, 0},
        {1024, 4, true, 501 * 1024},
    };
    for (const Case& c : cases) {
        std::uint64_t position = 0;
        EXPECT_EQ(MftRecordPosition(runs, c.clusterBytes, c.record, position), c.found) << c.record;
        if (c.found) {
            EXPECT_EQ(position, c.position) << c.clusterBytes << " record " << c.record;
        }
    }
    // Records of the volume's own size: two per 4096-byte cluster, or one
    // per pair of 2048-byte clusters.
    const Case larger[] = {
        {4096, 5, true, 102 * 4096 + 2048}, {4096, 6, true, 500 * 4096}, {4096, 10, false, 0},
        {2048, 1, true, 102 * 2048},        {2048, 2, true, 500 * 2048}, {2048, 3, false, 0},
    };
    // recordBytes pairs with `larger`: 2048-byte records for the 4096-byte clusters, 4096-byte
    // ones for the 2048-byte clusters. Records 0–5 fill run one, so record 5 is the second half of
    // cluster 102. A 4096-byte record 1 starts at cluster 102 and runs into 103.
    const std::uint64_t recordBytes[] = {2048, 2048, 2048, 4096, 4096, 4096};
    for (std::size_t i = 0; i < std::size(larger); ++i) {
        const Case& c = larger[i];
        std::uint64_t position = 0;
        EXPECT_EQ(MftRecordPosition(runs, c.clusterBytes, c.record, position, recordBytes[i]), c.found) << i;
        if (c.found) {
            EXPECT_EQ(position, c.position) << i;
        }
    }
}

TEST(AttributeList, StopsAtTheEndMarkerOrALengthOfZero)
{
    // Three 32-byte entries of type 0x80. Byte 8 starts each entry's 8-byte starting VCN (0, 1,
    // 2), and offset 16 its record reference, 70 + i.
    Bytes list(32 * 4, 0);
    for (unsigned i = 0; i < 3; ++i) {
        put32(list, 32 * i, 0x80);
        put16(list, 32 * i + 4, 32);
        list[32 * i + 8] = static_cast<std::uint8_t>(i);
        put32(list, 32 * i + 16, 70 + i);
        list[32 * i + 22] = 0x05; // sequence number in the high bits
    }
    // The third entry's length becomes 0, which ends the list after two entries.
    put16(list, 32 * 2 + 4, 0);
    const auto entries = ParseAttributeList(ByteView(list.data(), list.size()));
    ASSERT_EQ(entries.size(), 2u);
    // The record number is the reference's low six bytes, so the 0x05 at byte 22 leaves it at 71.
    EXPECT_EQ(entries[1].recordNumber, 71u);
    EXPECT_EQ(entries[1].startVcn, 1u);

    // Setting the second entry's type to 0xFFFFFFFF ends the list after the first.
    put32(list, 32, 0xFFFFFFFFu);
    EXPECT_EQ(ParseAttributeList(ByteView(list.data(), list.size())).size(), 1u);
}

// result is 0 for success and 1 for failure. output is the bytes produced, which on failure are
// those written before it.
struct Lznt1Case {
    const char* what;
    Bytes input;
    std::size_t capacity;
    Lznt1Overflow overflow;
    int result;
    std::string output;
};

// The two-byte header goes first, low byte first. Its low 12 bits are the data size less 1 (0xB004
// gives 5 bytes), and bit 15 marks a compressed chunk.
Bytes chunk(unsigned header, Bytes data)
{
    Bytes out = {static_cast<std::uint8_t>(header & 0xFF), static_cast<std::uint8_t>(header >> 8)};
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes seventeenLiteralsThenAReference()
{
    // Flags govern eight tokens each: 17 literals, then a back-reference.
    Bytes data = {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x00, 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 0x02, 'q'};
    // 17 bytes in: the distance takes 5 bits, the length 11: distance 17,
    // length 3, copies "abc".
    data.push_back(0x00);
    // The token is 0x8000: its top 5 bits hold 16, so the distance is 16 + 1 = 17; its low 11 bits
    // hold 0, so the length is 0 + 3 = 3.
    data.push_back(0x80);
    // 22 data bytes give the header 0xB000 | 21 = 0xB015.
    return chunk(0xB000 | static_cast<unsigned>(data.size() - 1), data);
}

TEST(Lznt1, DecodesChunksByTheirRules)
{
    // Flag 0x04 gives 'a', 'b', then the reference 0x1003. Two bytes in, the distance takes 4
    // bits: 1 + 1 = 2, and the length is 3 + 3 = 6. The length is more than the distance, so the
    // copy reads bytes it has just written: "ab" + "ababab".
    const Bytes abRepeat = chunk(0xB004, {0x04, 'a', 'b', 0x03, 0x10});
    // 0x3FFF has bit 15 clear and a size of 4095 + 1 = 4096 bytes, so the chunk is stored as it
    // is.
    Bytes stored4096 = chunk(0x3FFF, Bytes(4096, 'z'));
    const Lznt1Case cases[] = {
        {"literals", chunk(0xB004, {0x00, 'a', 'b', 'c', 'd'}), 64, Lznt1Overflow::Fail, 0, "abcd"},
        {"overlapping back-reference", abRepeat, 64, Lznt1Overflow::Fail, 0, "abababab"},
        {"the split of a reference moves with the position", seventeenLiteralsThenAReference(), 64,
         Lznt1Overflow::Fail, 0, "abcdefghijklmnopqabc"},
        {"bit 15 clear and 4096 bytes: stored", stored4096, 8192, Lznt1Overflow::Fail, 0, std::string(4096, 'z')},
        {"bit 15 clear, other length: still decoded", chunk(0x3004, {0x00, 'w', 'x', 'y', 'z'}), 64,
         Lznt1Overflow::Fail, 0, "wxyz"},
        {"a zero header ends the input", [] {
             Bytes b = chunk(0xB002, {0x00, 'o', 'k'});
             b.push_back(0);
             b.push_back(0);
             b.push_back(0x41);
             return b;
         }(), 64, Lznt1Overflow::Fail, 0, "ok"},
        {"two chunks", [] {
             Bytes b = chunk(0xB002, {0x00, 'o', 'n'});
             Bytes c = chunk(0xB002, {0x00, 'e', '!'});
             b.insert(b.end(), c.begin(), c.end());
             return b;
         }(), 64, Lznt1Overflow::Fail, 0, "one!"},
        {"a chunk past the input", chunk(0xB010, {0x00, 'a'}), 64, Lznt1Overflow::Fail, 1, ""},
        {"a reference before the output", chunk(0xB003, {0x02, 'a', 0x00, 0x20}), 64, Lznt1Overflow::Fail, 1, "a"},
        {"a reference whose bytes pass the chunk", chunk(0xB002, {0x02, 'a', 0x00}), 64, Lznt1Overflow::Fail, 1, "a"},
        {"a literal past the capacity", chunk(0xB004, {0x00, 'a', 'b', 'c', 'd'}), 3, Lznt1Overflow::Fail, 1, "abc"},
        {"a copy past the capacity fails", abRepeat, 5, Lznt1Overflow::Fail, 1, "ab"},
        {"a copy past the capacity is clamped", abRepeat, 5, Lznt1Overflow::Clamp, 0, "ababa"},
    };
    for (const Lznt1Case& c : cases) {
        // 16 bytes of 0xEE past the capacity show any write beyond it.
        std::vector<BYTE> output(c.capacity + 16, 0xEE);
        Lznt1State state;
        state.input = c.input.data();
        state.inputLength = c.input.size();
        state.output = output.data();
        state.capacity = c.capacity;
        // "a chunk past the input" claims 17 bytes with 2 present. "a reference before the output"
        // reaches back 3 bytes with 1 written. A 6-byte copy past a capacity of 5 writes nothing
        // under Fail, but stops at 5 bytes and succeeds under Clamp.
        EXPECT_EQ(DecodeLznt1(state, c.overflow), c.result) << c.what;
        // produced counts the bytes written, on failure as well.
        EXPECT_EQ(std::string(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(state.produced)), c.output)
            << c.what;
        // Nothing past the capacity.
        for (std::size_t i = c.capacity; i < output.size(); ++i)
            ASSERT_EQ(output[i], 0xEE) << c.what;
    }
}

} // namespace
