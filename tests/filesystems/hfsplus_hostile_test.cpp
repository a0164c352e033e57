// The HFS+ parser on volumes made hostile one field at a time: record
// offsets, keys and names that leave their node, cycles of parent IDs,
// extents of four billion blocks, node counts far beyond the catalog,
// overflow records of the other fork, unreadable blocks, CNIDs that read
// as negative. Every parse ends, nothing is read outside its buffer, and
// what the damage leaves intact is still listed and saved.
#include "hfsplus_test_volume.h"

#include "filesystems/hfsplus/btree_node.h"
#include "imaging/file_read_seek_vhd.h"
#include "imaging/file_read_seek_vhdx.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <utility>

namespace {

using namespace hfsplus_test;
using hfsplus_fixture::Volume;
using hfsplus_image::RecordPlace;

void put16(std::vector<std::uint8_t>& b, std::uint64_t at, std::uint32_t v)
{
    b.at(at) = static_cast<std::uint8_t>(v >> 8);
    b.at(at + 1) = static_cast<std::uint8_t>(v);
}

void put32(std::vector<std::uint8_t>& b, std::uint64_t at, std::uint32_t v)
{
    put16(b, at, v >> 16);
    put16(b, at + 2, v & 0xFFFF);
}

std::uint16_t get16(const std::vector<std::uint8_t>& b, std::uint64_t at)
{
    return static_cast<std::uint16_t>((b.at(at) << 8) | b.at(at + 1));
}

std::uint32_t cnidOf(const Volume& v, const std::string& path)
{
    for (const hfsplus_fixture::Entry& e : v.entries) {
        if (e.path == path)
            return e.cnid;
    }
    throw std::invalid_argument(path);
}

const hfsplus_fixture::Entry& entryOf(const Volume& v, const std::string& path)
{
    for (const hfsplus_fixture::Entry& e : v.entries) {
        if (e.path == path)
            return e;
    }
    throw std::invalid_argument(path);
}

// Where a folder or file record's body begins (after its key).
std::uint64_t recordBody(const Volume& v, std::uint32_t cnid)
{
    const std::uint64_t key = v.built.RecordOffset(cnid);
    return key + 2 + get16(v.built.bytes, key);
}

// A folder or file record of the leaf.
std::uint32_t firstRecordOf(const Volume& v, std::uint32_t leaf)
{
    for (const auto& [cnid, place] : v.built.records) {
        if (place.node == leaf)
            return cnid;
    }
    throw std::invalid_argument("no record in the leaf");
}

// Walks down from the root level: false when an entry is met again below
// itself (the links form a cycle). Entries shown in two places (deep mode
// shows the root folder's files at the top and under a folder) are walked
// once.
bool treeIsFinite(const HFSP& parser, std::size_t& reached)
{
    std::set<std::uint32_t> done;
    std::set<std::uint32_t> onPath;
    std::function<bool(std::uint32_t)> walk = [&](std::uint32_t cnid) {
        if (onPath.count(cnid) != 0)
            return false;
        if (!done.insert(cnid).second)
            return true;
        onPath.insert(cnid);
        for (std::uint32_t child : parser.ChildEntries(cnid)) {
            if (!walk(child))
                return false;
        }
        onPath.erase(cnid);
        return true;
    };
    for (std::uint32_t cnid : parser.RootLevelEntries()) {
        if (!walk(cnid))
            return false;
    }
    reached = done.size();
    return true;
}

struct HostileCase {
    const char* name;
    std::function<void(const Volume&, std::vector<std::uint8_t>&)> damage;
    std::function<void(const Volume&, ParsedVolume&)> check;
    // The same for the deep mode, where it differs.
    std::function<void(const Volume&, ParsedVolume&)> deepCheck = nullptr;
};

std::vector<HostileCase> cases()
{
    return {
        {"RecordOffsetsPastTheNode",
         [](const Volume& v, std::vector<std::uint8_t>& b) {
             const std::uint32_t leaf = v.built.catalogLeaves.front();
             const std::uint64_t node = v.built.CatalogNodeOffset(leaf);
             const std::uint32_t size = v.built.geometry.catalogNodeSize;
             for (std::uint32_t k = 1; k <= get16(b, node + 10); ++k)
                 put16(b, node + size - 2 * k, size + 100);
         },
         [](const Volume& v, ParsedVolume& p) {
             const std::uint32_t leaf = v.built.catalogLeaves.front();
             for (const auto& [cnid, place] : v.built.records) {
                 if (cnid != 2) {
                     EXPECT_EQ(p.parser.Find(cnid) == nullptr, place.node == leaf) << cnid;
                 }
             }
         }},
        {"RecordCountBeyondTheNode",
         [](const Volume& v, std::vector<std::uint8_t>& b) {
             put16(b, v.built.CatalogNodeOffset(v.built.catalogLeaves.front()) + 10, 0xFFFF);
         },
         [](const Volume& v, ParsedVolume& p) {
             for (const auto& [cnid, place] : v.built.records)
                 EXPECT_NE(p.parser.Find(cnid), nullptr) << cnid;
         }},
        {"KeyLengthPastTheNode",
         [](const Volume& v, std::vector<std::uint8_t>& b) {
             put16(b, v.built.RecordOffset(cnidOf(v, "docs/report.txt")), 0xFFF0);
         },
         [](const Volume& v, ParsedVolume& p) {
             EXPECT_EQ(p.parser.Find(cnidOf(v, "docs/report.txt")), nullptr);
             EXPECT_NE(p.parser.Find(cnidOf(v, "docs/numbers.txt")), nullptr);
         }},
        {"NamePastTheNode",
         [](const Volume& v, std::vector<std::uint8_t>& b) {
             // A key of 255 characters written into the free space at the
             // node's end, and a record's offset sent to it: the name
             // would run past the node.
             const std::uint32_t leaf = v.built.catalogLeaves.front();
             const std::uint64_t node = v.built.CatalogNodeOffset(leaf);
             const std::uint32_t size = v.built.geometry.catalogNodeSize;
             const std::uint32_t n = get16(b, node + 10);
             const std::uint32_t key = size - 2 * (n + 2) - 8;
             ASSERT_GE(key, get16(b, node + size - 2 * (n + 1)));
             put16(b, node + key, 516);
             put32(b, node + key + 2, 2);
             put16(b, node + key + 6, 255);
             const RecordPlace place = v.built.records.at(firstRecordOf(v, leaf));
             for (std::uint32_t k = 1; k <= n; ++k) {
                 if (get16(b, node + size - 2 * k) == place.offset)
                     put16(b, node + size - 2 * k, key);
             }
         },
         [](const Volume& v, ParsedVolume& p) {
             EXPECT_EQ(p.parser.Find(firstRecordOf(v, v.built.catalogLeaves.front())), nullptr);
             EXPECT_NE(p.parser.Find(cnidOf(v, "docs/nested/deep.txt")), nullptr);
         }},
        {"ParentCycle",
         [](const Volume& v, std::vector<std::uint8_t>& b) {
             // docs under nested, nested under docs.
             put32(b, v.built.RecordOffset(cnidOf(v, "docs")) + 2, cnidOf(v, "docs/nested"));
         },
         [](const Volume& v, ParsedVolume& p) {
             std::size_t reached = 0;
             EXPECT_TRUE(treeIsFinite(p.parser, reached));
             const auto top = p.parser.RootLevelEntries();
             EXPECT_EQ(std::count(top.begin(), top.end(), cnidOf(v, "docs")), 0);
             EXPECT_NE(p.parser.Find(cnidOf(v, "docs/nested/deep.txt")), nullptr);
         }},
        {"RootFolderUnderAFolder",
         [](const Volume& v, std::vector<std::uint8_t>& b) {
             put32(b, v.built.RecordOffset(2) + 2, cnidOf(v, "docs"));
         },
         [](const Volume& v, ParsedVolume& p) {
             std::size_t reached = 0;
             EXPECT_TRUE(treeIsFinite(p.parser, reached));
             const auto children = p.parser.ChildEntries(cnidOf(v, "docs"));
             EXPECT_EQ(std::count(children.begin(), children.end(), 2u), 0);
             EXPECT_EQ(reached, v.entries.size());
         }},
        {"FolderItsOwnParent",
         [](const Volume& v, std::vector<std::uint8_t>& b) {
             put32(b, v.built.RecordOffset(cnidOf(v, "docs/nested")) + 2, cnidOf(v, "docs/nested"));
         },
         [](const Volume& v, ParsedVolume& p) {
             std::size_t reached = 0;
             EXPECT_TRUE(treeIsFinite(p.parser, reached));
             const auto children = p.parser.ChildEntries(cnidOf(v, "docs/nested"));
             EXPECT_EQ(std::count(children.begin(), children.end(), cnidOf(v, "docs/nested")), 0);
         }},
        {"FourBillionBlockExtent",
         [](const Volume& v, std::vector<std::uint8_t>& b) {
             // 4 GiB in an extent of 2^32 - 1 blocks, the next one placed
             // 16 TiB into the file.
             const std::uint64_t fork = recordBody(v, cnidOf(v, "docs/numbers.txt")) + 88;
             put32(b, fork, 1);
             put32(b, fork + 4, 0);
             put32(b, fork + 12, 0xFFFFFFFF);
             put32(b, fork + 20, 0xFFFFFFFF);
         },
         [](const Volume& v, ParsedVolume& p) {
             const HfspEntry& entry = *p.parser.Find(cnidOf(v, "docs/numbers.txt"));
             EXPECT_EQ(p.parser.GetSizeText(entry), L"4.00 GB");
             fixtures::TempDir dir("hfsplus-huge");
             CString path;
             const auto start = std::chrono::steady_clock::now();
             EXPECT_FALSE(p.parser.SaveFile(CString(Utf8ToWide(dir.path())), entry, &path));
             EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
             EXPECT_LE(std::filesystem::file_size(Utf8(path)), v.built.bytes.size());
         }},
        {"NodeCountFarBeyondTheCatalog",
         [](const Volume& v, std::vector<std::uint8_t>& b) {
             put32(b, v.built.CatalogNodeOffset(0) + hfs_btree_node::kTotalNodes, 0xFFFFFFFF);
         },
         [](const Volume& v, ParsedVolume& p) {
             for (const hfsplus_fixture::Entry& e : v.entries)
                 EXPECT_NE(p.parser.Find(e.cnid), nullptr) << e.path;
             EXPECT_LE(p.parser.catalogNodes.size(), v.built.catalogTotalNodes);
         }},
        {"CatalogExtentPastTheVolume",
         [](const Volume&, std::vector<std::uint8_t>& b) { put32(b, 1024 + 272 + 20, 0xFFFFFFFF); },
         [](const Volume&, ParsedVolume& p) { EXPECT_TRUE(p.parsed); }},
        {"OverflowRecordOfTheResourceFork",
         [](const Volume& v, std::vector<std::uint8_t>& b) {
             // The one overflow record (numbers.txt's) is made the
             // resource fork's: the data fork must not take it.
             const std::uint64_t leaf =
                 std::uint64_t{v.built.extentsExtents.front().start} * v.built.geometry.blockSize +
                 v.built.geometry.extentsNodeSize;
             ASSERT_EQ(get16(b, leaf + 10), 1);
             b.at(leaf + 14 + 2) = 0xFF;
         },
         [](const Volume& v, ParsedVolume& p) {
             const hfsplus_fixture::Entry& e = entryOf(v, "docs/numbers.txt");
             fixtures::TempDir dir("hfsplus-fork");
             CString path;
             EXPECT_FALSE(p.parser.SaveFile(CString(Utf8ToWide(dir.path())), *p.parser.Find(e.cnid), &path));
             std::uint64_t firstEight = 0;
             for (std::size_t i = 0; i < 8; ++i)
                 firstEight += std::uint64_t{v.built.fileExtents.at(e.cnid)[i].count} * v.built.geometry.blockSize;
             const auto saved = fixtures::ReadFileBytes(Utf8(path));
             ASSERT_EQ(saved.size(), firstEight);
             EXPECT_TRUE(std::equal(saved.begin(), saved.end(), e.data.begin()));
         }},
        {"FolderIdAllOnes",
         [](const Volume& v, std::vector<std::uint8_t>& b) {
             put32(b, recordBody(v, cnidOf(v, "unicode")) + 8, 0xFFFFFFFF);
         },
         [](const Volume& v, ParsedVolume& p) {
             // It stands in no chain, and hides no sibling.
             const auto docs = p.parser.ChildEntries(cnidOf(v, "docs"));
             EXPECT_EQ(docs.size(), 6u);
             std::size_t reached = 0;
             EXPECT_TRUE(treeIsFinite(p.parser, reached));
         },
         [](const Volume& v, ParsedVolume& p) {
             // ORPHAN_ENTRY follows the largest CNID that can stand in a
             // chain, and lists every other folder.
             ASSERT_TRUE(p.parsed);
             EXPECT_EQ(p.parser.orphanCNID, v.entries.back().cnid + 1);
             EXPECT_EQ(p.parser.ChildEntries(static_cast<UINT32>(p.parser.orphanCNID)),
                       std::vector<std::uint32_t>({cnidOf(v, "docs/nested/empty"), cnidOf(v, "docs/nested"),
                                                   cnidOf(v, "docs"), 2}));
         }},
        {"TwoRecordsOfOneCnid",
         [](const Volume& v, std::vector<std::uint8_t>& b) {
             // The free node's record takes top.txt's CNID: the record read
             // first (the tree's) stays.
             put32(b, recordBody(v, v.built.freeNodeFiles.front()) + 8, cnidOf(v, "top.txt"));
         },
         [](const Volume& v, ParsedVolume& p) {
             EXPECT_EQ(p.parser.Find(cnidOf(v, "top.txt"))->name, L"top.txt");
             EXPECT_EQ(p.parser.Find(v.built.freeNodeFiles.front()), nullptr);
         }},
        {"NoSignature",
         [](const Volume&, std::vector<std::uint8_t>& b) { std::fill_n(b.begin() + 1024, 4, 0); },
         [](const Volume& v, ParsedVolume& p) {
             EXPECT_NE(p.parser.Find(cnidOf(v, "docs/numbers.txt")), nullptr);
         }},
    };
}

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class HfsPlusHostileTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HfsPlusHostileTest, ParsesInBoundsAndKeepsWhatIsIntact)
{
    const Volume volume = hfsplus_fixture::Build("tree");
    std::vector<std::uint8_t> bytes = volume.built.bytes;
    GetParam().damage(volume, bytes);
    for (ScanMode mode : {kScanModeStandard, kScanModeDeep}) {
        ParsedVolume parsed(bytes, mode);
        std::size_t reached = 0;
        EXPECT_TRUE(treeIsFinite(parsed.parser, reached));
        if (mode == kScanModeStandard) {
            ASSERT_TRUE(parsed.parsed);
            GetParam().check(volume, parsed);
        } else if (GetParam().deepCheck) {
            GetParam().deepCheck(volume, parsed);
        }
        // Every entry's texts and data, whatever they hold.
        fixtures::TempDir dir("hfsplus-hostile");
        for (const auto& [cnid, entry] : parsed.parser.entries) {
            parsed.parser.GetFileDetails(entry);
            parsed.parser.GetSizeText(entry);
            if (entry.IsFile() && entry.logicalSize < (64u << 20))
                parsed.parser.SaveFile(CString(Utf8ToWide(dir.path())), entry);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Damage, HfsPlusHostileTest, ::testing::ValuesIn(cases()),
                         [](const auto& param) { return std::string(param.param.name); });

// A block that cannot be read is zeros in the saved file, the others keep
// their bytes, and the save says the file is not whole.
TEST(HfsPlusUnreadableTest, AnUnreadableBlockIsZerosAndReported)
{
    const Volume volume = hfsplus_fixture::Build("tree");
    const hfsplus_fixture::Entry& e = entryOf(volume, "docs/numbers.txt");
    const std::uint32_t blockSize = volume.built.geometry.blockSize;
    const hfsplus_image::Extent second = volume.built.fileExtents.at(e.cnid)[1];
    ParsedVolume v(volume.built.bytes);
    ASSERT_TRUE(v.parsed);
    v.reader.failStart = std::uint64_t{second.start + 1} * blockSize;
    v.reader.failEnd = v.reader.failStart + blockSize;

    fixtures::TempDir dir("hfsplus-unreadable");
    CString path;
    EXPECT_FALSE(v.parser.SaveFile(CString(Utf8ToWide(dir.path())), *v.parser.Find(e.cnid), &path));
    std::vector<std::uint8_t> expected = e.data;
    const std::uint64_t at = (std::uint64_t{volume.built.fileExtents.at(e.cnid)[0].count} + 1) * blockSize;
    std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(at), blockSize, 0);
    EXPECT_EQ(fixtures::ReadFileBytes(Utf8(path)), expected);
}

// The deep scan reads past the image where the volume's size text says so:
// what is not there is zeros, and every leaf is still found.
TEST(HfsPlusDeepScanTest, AVolumeLargerThanTheDiskReadsAsZerosBeyondIt)
{
    const Volume volume = hfsplus_fixture::Build("tree");
    std::vector<std::uint8_t> bytes = volume.built.bytes;
    MemoryDiskReader reader(bytes);
    HFSP parser;
    ASSERT_TRUE(Parse(parser, reader, kScanModeDeep, SizeText(bytes.size() * 20)));
    for (const hfsplus_fixture::Entry& e : volume.entries)
        EXPECT_NE(parser.Find(e.cnid), nullptr) << e.path;
}

// The deep scan tests every block that begins a whole node of the volume,
// the last one too, also when the volume is no whole number of MiB (its
// size text then drops the part MiB): a leaf moved into the volume's last
// block still gives its records.
TEST(HfsPlusDeepScanTest, TheLastNodeOfTheVolumeIsScanned)
{
    const Volume volume = hfsplus_fixture::Build("tree");
    const hfsplus_image::BuiltVolume& built = volume.built;
    const std::uint32_t blockSize = built.geometry.blockSize;
    ASSERT_EQ(built.geometry.catalogNodeSize, blockSize);
    ASSERT_EQ(built.bytes.size() % (1u << 20), 0u);
    const std::uint32_t leaf = built.catalogLeaves.back();
    std::set<std::uint32_t> moved;
    for (const auto& [cnid, place] : built.records) {
        if (place.node == leaf)
            moved.insert(cnid);
    }
    ASSERT_FALSE(moved.empty());
    // Blocks past the volume's whole MiB: 0, the last node in the last
    // block of a whole-MiB volume; 1, that node in one block beyond.
    for (std::uint32_t extraBlocks : {0u, 1u}) {
        SCOPED_TRACE(extraBlocks);
        ParsedVolume v(hfsplus_fixture::LastLeafInTheLastBlock(volume, extraBlocks), kScanModeDeep);
        ASSERT_TRUE(v.parsed);
        for (std::uint32_t cnid : moved)
            EXPECT_NE(v.parser.Find(cnid), nullptr) << cnid;
        for (const hfsplus_fixture::Entry& e : volume.entries)
            EXPECT_NE(v.parser.Find(e.cnid), nullptr) << e.path;
    }
}

// A reader that presses the parser's Stop once it has been read more often
// than `limit`: a walk that went over every block a header claims ends
// there instead of after hours, and the test sees how often it read.
template <class Reader>
class StopAfterReads : public Reader {
public:
    template <class... Args>
    explicit StopAfterReads(HFSP& parser, int limit, Args&&... args)
        : Reader(std::forward<Args>(args)...), m_parser(parser), m_limit(limit)
    {
    }
    bool Read(void* buffer, UINT32 length) override
    {
        if (++count > m_limit)
            m_parser.stopRequested = 1;
        return Reader::Read(buffer, length);
    }
    int count = 0;

private:
    HFSP& m_parser;
    int m_limit;
};

// A header claiming 2^32 - 1 blocks (16 TiB) on a disk of the same claimed
// size that stores 4 MiB: the deep scan passes over what the image does not
// store, with a few reads, and still finds every leaf.
TEST(HfsPlusDeepScanTest, BlocksTheImageDoesNotStoreArePassedOver)
{
    const Volume volume = hfsplus_fixture::Build("tree");
    std::vector<std::uint8_t> bytes = volume.built.bytes;
    constexpr std::uint32_t kClaimedBlocks = 0xFFFFFFFF;
    put32(bytes, 1024 + 0x2C, kClaimedBlocks);
    const std::uint64_t claimed = std::uint64_t{kClaimedBlocks} * volume.built.geometry.blockSize;
    // The parse of the stored 4 MiB takes far fewer reads; the old walk
    // read the claim in 50 MiB windows, hundreds of thousands of them.
    constexpr int kReadLimit = 2000;
    HFSP parser;
    StopAfterReads<MemoryDiskReader> reader(parser, kReadLimit, bytes, claimed);
    ASSERT_TRUE(Parse(parser, reader, kScanModeDeep, SizeText(claimed)));
    EXPECT_LE(reader.count, kReadLimit);
    for (const hfsplus_fixture::Entry& e : volume.entries)
        EXPECT_NE(parser.Find(e.cnid), nullptr) << e.path;
}

// A VHDX (and the same disk as a dynamic VHD) of 4 MiB whose HFS+ volume
// header, catalog extent and catalog header claim terabytes: the standard
// walk reads within the disk, a few hundred times, and lists every entry;
// so it does on a disk that claims as much as the volume.
TEST(HfsPlusClaimedDiskTest, TheStandardWalkEndsAtTheDisksEnd)
{
    ASSERT_FALSE(EnsureImages().empty());
    const Volume volume = hfsplus_fixture::Build("tree");
    constexpr int kReadLimit = 2000;
    const auto check = [&](auto& reader, HFSP& parser, const std::string& image) {
        SCOPED_TRACE(image);
        ASSERT_TRUE(reader.Open(CString(Utf8ToWide(fixtures::Path(image)))));
        ASSERT_TRUE(Parse(parser, reader, kScanModeStandard, SizeText(std::uint64_t{0xFFFFFFFF} * 4096)));
        EXPECT_LE(reader.count, kReadLimit);
        for (const hfsplus_fixture::Entry& e : volume.entries)
            EXPECT_NE(parser.Find(e.cnid), nullptr) << e.path;
    };
    {
        HFSP parser;
        StopAfterReads<FileReadSeekVHDX> reader(parser, kReadLimit);
        check(reader, parser, "hfsplus-claiming.vhdx");
    }
    {
        HFSP parser;
        StopAfterReads<FileReadSeekVHD> reader(parser, kReadLimit);
        check(reader, parser, "hfsplus-claiming.vhd");
    }
    // The same volume on a disk that claims the 16 TiB its header claims
    // (a dynamic disk's size costs nothing) but stores 4 MiB: the walk
    // passes over the catalog nodes the disk does not store instead of
    // reading a terabyte of zeros. Its catalog header also claims 2^32 - 1
    // leaf records: room is not made for them all.
    {
        std::vector<std::uint8_t> bytes = fixtures::ReadFileBytes(fixtures::Path("hfsplus-claiming.raw"));
        // The header record follows the node descriptor (14 bytes); the
        // leaf-record count is its third field.
        put32(bytes, volume.built.CatalogNodeOffset(0) + 14 + 6, 0xFFFFFFFF);
        HFSP parser;
        StopAfterReads<MemoryDiskReader> reader(parser, kReadLimit, bytes, std::uint64_t{0xFFFFFFFF} * 4096);
        check(reader, parser, "hfsplus-claiming.raw");
    }
}

struct RefusalCase {
    const char* name;
    ScanMode mode;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    HFSP::Fault fault;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class HfsPlusRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(HfsPlusRefusalTest, NamesTheRuleThatRefused)
{
    const Volume volume = hfsplus_fixture::Build("tree");
    std::vector<std::uint8_t> bytes = volume.built.bytes;
    GetParam().damage(bytes);
    MemoryDiskReader reader(bytes);
    HFSP parser;
    EXPECT_FALSE(Parse(parser, reader, GetParam().mode, SizeText(bytes.size())));
    EXPECT_EQ(parser.fault, GetParam().fault);
}

const std::uint64_t kCatalogHeader = [] {
    const Volume v = hfsplus_fixture::Build("tree");
    return v.built.CatalogNodeOffset(0);
}();

const std::uint64_t kExtentsHeader = [] {
    const Volume v = hfsplus_fixture::Build("tree");
    return std::uint64_t{v.built.extentsExtents.front().start} * v.built.geometry.blockSize;
}();

// The catalog's header node with its node size (header record offset 18)
// set and, unless kept, the three record offsets that end the node erased:
// nothing but the header's value and the catalog file's size tell the
// node size.
void catalogNodeSize(std::vector<std::uint8_t>& b, std::uint16_t size, bool keepOffsets = false)
{
    put16(b, kCatalogHeader + 32, size);
    if (!keepOffsets) {
        const std::uint64_t end = kCatalogHeader + hfsplus_image::Geometry().catalogNodeSize;
        for (std::uint64_t at = end - 6; at < end; at += 2)
            put16(b, at, 0);
    }
}

// Nor does the header's node count divide the file's size.
void noNodeSizeAnywhere(std::vector<std::uint8_t>& b)
{
    catalogNodeSize(b, 0);
    put32(b, kCatalogHeader + 36, 0);
}

const RefusalCase kRefusals[] = {
    {"BlockSizeZero", kScanModeStandard, [](auto& b) { put32(b, 1024 + 40, 0); }, HFSP::Fault::BlockSize},
    {"BlockSizeZeroDeep", kScanModeDeep, [](auto& b) { put32(b, 1024 + 40, 0); }, HFSP::Fault::BlockSize},
    {"BlockSizeAbove4096", kScanModeStandard, [](auto& b) { put32(b, 1024 + 40, 8192); }, HFSP::Fault::BlockSize},
    {"NoCatalogNodeSizeAnywhere", kScanModeStandard, noNodeSizeAnywhere, HFSP::Fault::CatalogNodeSize},
    {"NoCatalogNodeSizeAnywhereDeep", kScanModeDeep, noNodeSizeAnywhere, HFSP::Fault::DeepGeometry},
    {"ExtentsHeaderOfNoKind", kScanModeStandard, [](auto& b) { b.at(kExtentsHeader + 8) = 7; },
     HFSP::Fault::ExtentsHeaderKind},
    {"DeepNodesSmallerThanABlock", kScanModeDeep, [](auto& b) { catalogNodeSize(b, 2048); },
     HFSP::Fault::DeepGeometry},
};

INSTANTIATE_TEST_SUITE_P(Rules, HfsPlusRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& param) { return std::string(param.param.name); });

// A catalog header whose node size is none a node can have (or not the
// size its node has) is read with the size the catalog itself shows: the
// offsets of the header node's three records, which end the node, or else
// the catalog file's size over the header's node count. Every entry is
// listed as on the intact volume, in both modes.
TEST(HfsPlusNodeSizeTest, TheCatalogIsReadWithTheNodeSizeItsHeaderNodeOrFileShows)
{
    const Volume volume = hfsplus_fixture::Build("tree");
    struct Case {
        std::uint16_t headerValue;
        bool offsetsKept;
    };
    const Case cases[] = {{0, true}, {256, true}, {0xFFFF, true}, {2048, true}, {0, false}, {0xFFFF, false}};
    for (ScanMode mode : {kScanModeStandard, kScanModeDeep}) {
        ParsedVolume intact(volume.built.bytes, mode);
        ASSERT_TRUE(intact.parsed);
        const std::vector<Listed> expected = List(intact.parser);
        ASSERT_GE(expected.size(), volume.entries.size());
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", node size " << c.headerValue
                                            << (c.offsetsKept ? "" : ", header node's offsets erased"));
            std::vector<std::uint8_t> bytes = volume.built.bytes;
            catalogNodeSize(bytes, c.headerValue, c.offsetsKept);
            ParsedVolume damaged(bytes, mode);
            ASSERT_TRUE(damaged.parsed);
            EXPECT_EQ(damaged.parser.catalogNodeSize, hfsplus_image::Geometry().catalogNodeSize);
            const std::vector<Listed> listed = List(damaged.parser);
            ASSERT_EQ(listed.size(), expected.size());
            for (std::size_t i = 0; i < listed.size(); ++i) {
                EXPECT_EQ(listed[i].path, expected[i].path);
                EXPECT_EQ(listed[i].size, expected[i].size);
            }
        }
    }
}

TEST(HfsPlusRefusalTest, NoReaderAndNoSizeAreRefused)
{
    HFSP parser;
    EXPECT_FALSE(parser.ReadVolumeHeader(0));
    EXPECT_EQ(parser.fault, HFSP::Fault::NoReader);

    const Volume volume = hfsplus_fixture::Build("tree");
    MemoryDiskReader reader(volume.built.bytes);
    HFSP deep;
    EXPECT_FALSE(Parse(deep, reader, kScanModeDeep, L"0"));
    EXPECT_EQ(deep.fault, HFSP::Fault::DeepGeometry);
}

// The deep scan's leaf test.
TEST(HfsPlusLeafTest, TakesOnlyPlausibleLeaves)
{
    struct Case {
        std::uint8_t kind;
        std::uint8_t height;
        std::uint16_t records;
        std::uint16_t firstOffset;
        bool taken;
    };
    const Case cases[] = {
        {0xFF, 1, 999, 14, true}, {0xFF, 1, 1000, 14, false}, {0xFF, 0, 5, 14, false},
        {0x00, 1, 5, 14, false},  {0xFF, 1, 0, 14, false},    {0xFF, 2, 1, 16, false},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> node(4096, 0);
        node[8] = c.kind;
        node[9] = c.height;
        put16(node, 10, c.records);
        put16(node, node.size() - 2, c.firstOffset);
        EXPECT_EQ(LooksLikeCatalogLeaf(ByteView(node.data(), node.size())), c.taken)
            << int(c.kind) << " " << int(c.height) << " " << c.records << " " << c.firstOffset;
    }
}

} // namespace
