// The ext parser over fixture volumes changed in memory where a fault
// needs an exact structure: a superblock that refuses the volume, a
// shifted or damaged start, stale inodes in tables the volume marks as
// unused, an unreadable inode table, a broken directory or file map, and
// the volume's last inode.
#include "ext_test_volume.h"
#include "support/debugfs_oracle.h"

#include "filesystems/ext/superblock.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace {

using namespace ext_test;

std::vector<std::uint8_t> volumeBytes(const char* name)
{
    if (fixtures::Ensure("ext_images.sh").empty())
        return {};
    return fixtures::ReadFileBytes(Image(name));
}

std::string names(const ParsedVolume& volume)
{
    std::string text;
    for (const auto& item : volume.Items())
        text += WideToUtf8(item.path) + ";";
    return text;
}

// --- Superblocks that refuse the volume ------------------------------------

struct RefusalCase {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> change;
    ExtFault fault;
};

class ExtRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// Nothing is listed, nothing huge is allocated, and the parse says the
// volume is not valid rather than show an empty tree as a completed one.
TEST_P(ExtRefusalTest, VolumeIsRefusedByItsRule)
{
    MemoryVolume volume(volumeBytes("ext-tiny.raw"));
    ASSERT_FALSE(volume.bytes.empty());
    GetParam().change(volume.bytes);
    ParsedVolume& parsed = volume.Parse(0, L"1");
    EXPECT_EQ(parsed.Result().outcome, ParseOutcome::Refused);
    EXPECT_EQ(parsed.Result().boxText, CString(L"Selected Drive is not a valid ext2/3/4 volume"));
    EXPECT_TRUE(parsed.Items().empty());
    EXPECT_EQ(parsed.Parser().fault, GetParam().fault);
    EXPECT_TRUE(parsed.Parser().groupDescriptors.empty());
}

using namespace ext_superblock;
constexpr std::size_t kSb = 1024;

INSTANTIATE_TEST_SUITE_P(
    Superblocks, ExtRefusalTest,
    ::testing::Values(
        RefusalCase{"DescriptorSizeZero", [](auto& b) { Put<std::uint16_t>(b, kSb + kDescriptorSize, 0); },
                    ExtFault::DescriptorSize},
        RefusalCase{"DescriptorSizeHuge", [](auto& b) { Put<std::uint16_t>(b, kSb + kDescriptorSize, 0x8000); },
                    ExtFault::DescriptorSize},
        // Four billion blocks on a 1 MiB disk: the groups are not there.
        RefusalCase{"GroupCountPastTheVolume", [](auto& b) { Put<std::uint32_t>(b, kSb + kBlockCountLow, 0xFFFFFFF0u); },
                    ExtFault::GroupCount},
        RefusalCase{"InodesPerGroupZero", [](auto& b) { Put<std::uint32_t>(b, kSb + kInodesPerGroup, 0); },
                    ExtFault::InodesPerGroup},
        RefusalCase{"NoSuperblock", [](auto& b) { Put<std::uint16_t>(b, kSb + kMagic, 0); }, ExtFault::Magic}),
    [](const auto& param) { return std::string(param.param.name); });

// --- Where the volume starts -----------------------------------------------

// A volume that starts 4 KiB after the place the partition says is found
// at the next superblock the search meets.
TEST(ExtHostile, ShiftedVolumeIsFound)
{
    const auto tiny = volumeBytes("ext-tiny.raw");
    ASSERT_FALSE(tiny.empty());
    // One headless results page at a time.
    const std::string expected = names(MemoryVolume(tiny).Parse(0, L"1"));
    ASSERT_NE(expected.find("d/c.txt"), std::string::npos);

    std::vector<std::uint8_t> shifted(4096, 0);
    shifted.insert(shifted.end(), tiny.begin(), tiny.end());
    shifted.resize(2 << 20);
    MemoryVolume volume(std::move(shifted));
    ParsedVolume& parsed = volume.Parse(0, L"2");
    EXPECT_EQ(parsed.Parser().superblockOffset, 4096u + 1024u);
    EXPECT_EQ(parsed.Parser().volumeOrigin, 4096u);
    EXPECT_EQ(names(parsed), expected);
}

// With its first superblock destroyed, the copy in group 1 gives the
// geometry, and its group number puts the volume's start back at 0.
TEST(ExtHostile, BackupSuperblockIsRebasedByItsGroupNumber)
{
    const auto intact = volumeBytes("ext2-1k.raw");
    ASSERT_FALSE(intact.empty());
    const std::string expected = names(MemoryVolume(intact).Parse(0, L"16"));

    MemoryVolume volume(intact);
    std::fill(volume.bytes.begin() + 1024, volume.bytes.begin() + 2048, 0);
    ParsedVolume& parsed = volume.Parse(0, L"16");
    // Group 1 starts at block 1 + 1024 of 1 KiB.
    EXPECT_EQ(parsed.Parser().superblockOffset, 1025u * 1024u);
    EXPECT_EQ(parsed.Parser().volumeOrigin, 0u);
    EXPECT_EQ(names(parsed), expected);
}

// --- Stale inodes ------------------------------------------------------------

// A stale copy of the root directory's inode, read as a live one, would
// be a second root whose entries name the files again. Such copies lie in
// tables the volume marks as never used: the listing stays that of the
// intact volume ("hard.txt" in the root and "sub/a.txt" name one file).
struct StaleCase {
    const char* name;
    std::size_t group;
    std::size_t slot;
};

class ExtStaleInodeTest : public ::testing::TestWithParam<StaleCase> {};

TEST_P(ExtStaleInodeTest, UnusedInodesAreNotRead)
{
    MemoryVolume volume(volumeBytes("ext4-no64.raw"));
    ASSERT_FALSE(volume.bytes.empty());
    const std::string intact = names(MemoryVolume(volume.bytes).Parse(0, L"16"));
    const auto tables = debugfs::InodeTables(Image("ext4-no64.raw"));
    ASSERT_EQ(tables.size(), 4u);
    constexpr std::size_t kBlockBytes = 4096;
    constexpr std::size_t kInodeBytes = 256;
    const std::size_t rootAt = tables[0] * kBlockBytes + 1 * kInodeBytes;
    const std::size_t staleAt = tables[GetParam().group] * kBlockBytes + GetParam().slot * kInodeBytes;
    std::copy(volume.bytes.begin() + static_cast<std::ptrdiff_t>(rootAt),
              volume.bytes.begin() + static_cast<std::ptrdiff_t>(rootAt + kInodeBytes),
              volume.bytes.begin() + static_cast<std::ptrdiff_t>(staleAt));
    ParsedVolume& parsed = volume.Parse(0, L"16");
    EXPECT_NE(parsed.Find(L"sub/a.txt"), nullptr);
    EXPECT_NE(parsed.Find(L"hard.txt"), nullptr);
    EXPECT_EQ(names(parsed), intact);
}

INSTANTIATE_TEST_SUITE_P(Tables, ExtStaleInodeTest,
                         ::testing::Values(StaleCase{"PastTheUnusedCount", 0, 1000},
                                           StaleCase{"InAnUninitialisedTable", 2, 0}),
                         [](const auto& param) { return std::string(param.param.name); });

// --- An inode table that cannot be read --------------------------------------

// Group 2 of ext2-1k holds inodes 17 to 24. Its names still show, as
// placeholders without data, and the inodes of other groups keep their
// own records: big.bin (inode 13) saves whole.
TEST(ExtHostile, UnreadableInodeTableGivesPlaceholders)
{
    MemoryVolume volume(volumeBytes("ext2-1k.raw"));
    ASSERT_FALSE(volume.bytes.empty());
    const auto tables = debugfs::InodeTables(Image("ext2-1k.raw"));
    ASSERT_GT(tables.size(), 3u);
    volume.reader.failStart = tables[2] * 1024;
    volume.reader.failEnd = volume.reader.failStart + 8 * 256;
    ParsedVolume& parsed = volume.Parse(0, L"16");

    const parse_tool::ListedItem* small = parsed.Find(L"small.txt");
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(ParsedVolume::InodeNumberOf(small->data), 18u);
    EXPECT_FALSE(small->facts.folder);
    const parse_tool::ListedItem* sub = parsed.Find(L"sub");
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->facts.folder);

    fixtures::TempDir out("ext-placeholder");
    CString path;
    EXPECT_FALSE(parsed.Adaptor().SaveFile(small->data, CString(Utf8ToWide(out.path())), &path));
    EXPECT_TRUE(fixtures::ReadFileBytes(WideToUtf8(path.str())).empty());

    const parse_tool::ListedItem* big = parsed.Find(L"big.bin");
    ASSERT_NE(big, nullptr);
    ASSERT_TRUE(parsed.Adaptor().SaveFile(big->data, CString(Utf8ToWide(out.path())), &path));
    const auto dumped = debugfs::Dump(Image("ext2-1k.raw"), {13}, out.path());
    ASSERT_EQ(dumped.size(), 1u);
    EXPECT_TRUE(fixtures::ReadFileBytes(WideToUtf8(path.str())) == fixtures::ReadFileBytes(dumped.at(13)));
}

// --- Directories and file maps -----------------------------------------------

// The tiny volume's root directory: its block found through the root
// inode's extent (a depth-0 tree with one extent).
std::size_t rootDirectoryBlock(const std::vector<std::uint8_t>& volume)
{
    const std::size_t table = static_cast<std::size_t>(Get(volume, 2048 + 8, 4));
    const std::size_t root = table * 1024 + 256;
    return static_cast<std::size_t>(Get(volume, root + 0x28 + 12 + 8, 4)) * 1024;
}

// A record length of 0 ends the walk of its block: the names before it
// stay.
TEST(ExtHostile, RecordLengthZeroEndsTheBlock)
{
    MemoryVolume volume(volumeBytes("ext-tiny.raw"));
    ASSERT_FALSE(volume.bytes.empty());
    const std::size_t block = rootDirectoryBlock(volume.bytes);
    // ".", "..", "lost+found" (20 bytes), "a.txt", "b.bin", "d".
    ASSERT_EQ(std::string(volume.bytes.begin() + static_cast<std::ptrdiff_t>(block + 24 + 20 + 8),
                          volume.bytes.begin() + static_cast<std::ptrdiff_t>(block + 24 + 20 + 13)),
              "a.txt");
    const std::size_t bAt = block + 24 + 20 + 16;
    Put<std::uint16_t>(volume.bytes, bAt + 4, 0);
    // Linked in descending key order.
    EXPECT_EQ(names(volume.Parse(0, L"1")), "a.txt;lost+found;.;");
}

// An entry naming an inode past the volume's is damaged: it is not listed,
// and the entries after it are.
TEST(ExtHostile, EntryNamingAnInodePastTheVolumeIsPassedOver)
{
    MemoryVolume volume(volumeBytes("ext-tiny.raw"));
    ASSERT_FALSE(volume.bytes.empty());
    const std::size_t block = rootDirectoryBlock(volume.bytes);
    const std::size_t aAt = block + 24 + 20;
    ASSERT_EQ(std::string(volume.bytes.begin() + static_cast<std::ptrdiff_t>(aAt + 8),
                          volume.bytes.begin() + static_cast<std::ptrdiff_t>(aAt + 13)),
              "a.txt");
    Put<std::uint32_t>(volume.bytes, aAt, 0x00FFFFFFu);
    EXPECT_EQ(names(volume.Parse(0, L"1")), "d;d/c.txt;b.bin;lost+found;.;");
}

// Only the first entry of a folder's first block is ".": an entry of that
// name further on is an ordinary one (here a.txt renamed), shown and saved
// under the safe name, and the entries after it stay in their folder.
TEST(ExtHostile, DotEntryPastTheFolderStartIsAnOrdinaryEntry)
{
    MemoryVolume volume(volumeBytes("ext-tiny.raw"));
    ASSERT_FALSE(volume.bytes.empty());
    const std::size_t aAt = rootDirectoryBlock(volume.bytes) + 24 + 20;
    ASSERT_EQ(Get(volume.bytes, aAt, 4), 12u);
    Put<std::uint8_t>(volume.bytes, aAt + 6, 1);
    volume.bytes[aAt + 8] = '.';
    ParsedVolume& parsed = volume.Parse(0, L"1");
    EXPECT_NE(parsed.Find(L"b.bin"), nullptr);
    EXPECT_NE(parsed.Find(L"d/c.txt"), nullptr);
    const parse_tool::ListedItem* dotFile = nullptr;
    std::size_t dots = 0;
    for (const auto& item : parsed.Items()) {
        if (item.path != L".")
            continue;
        ++dots;
        if (ParsedVolume::InodeNumberOf(item.data) == 12)
            dotFile = &item;
        else
            EXPECT_EQ(ParsedVolume::InodeNumberOf(item.data), 2u);
    }
    EXPECT_EQ(dots, 2u);
    ASSERT_NE(dotFile, nullptr);
    EXPECT_FALSE(dotFile->facts.folder);

    fixtures::TempDir out("ext-dot");
    const parse_tool::SaveReport report = parsed.Host().SaveAll(out.path(), true);
    EXPECT_TRUE(report.notWhole.empty());
    const auto saved = report.pathOf.find(dotFile->data);
    ASSERT_NE(saved, report.pathOf.end());
    EXPECT_EQ(saved->second, out / "_.");
    const auto bytes = fixtures::ReadFileBytes(saved->second);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "tiny ext\n");
    EXPECT_EQ(fixtures::ReadFileBytes(out / "d/c.txt").size(), 13893u);
}

// A file whose extent tree names a block that is no node is saved as far
// as it can be, and reported as not saved whole.
TEST(ExtHostile, BrokenExtentTreeIsReportedWhenSaved)
{
    MemoryVolume volume(volumeBytes("ext-tiny.raw"));
    ASSERT_FALSE(volume.bytes.empty());
    const std::size_t table = static_cast<std::size_t>(Get(volume.bytes, 2048 + 8, 4));
    // b.bin is inode 13: make its root an index naming block 0.
    const std::size_t area = table * 1024 + 12 * 256 + 0x28;
    Put<std::uint16_t>(volume.bytes, area + 6, 1);
    Put<std::uint32_t>(volume.bytes, area + 12 + 4, 0);
    ParsedVolume& parsed = volume.Parse(0, L"1");
    const parse_tool::ListedItem* item = parsed.Find(L"b.bin");
    ASSERT_NE(item, nullptr);
    fixtures::TempDir out("ext-broken");
    CString path;
    EXPECT_FALSE(parsed.Adaptor().SaveFile(item->data, CString(Utf8ToWide(out.path())), &path));
    // Zeros to its size.
    EXPECT_EQ(fixtures::ReadFileBytes(WideToUtf8(path.str())), std::vector<std::uint8_t>(9000, 0));
}

// The volume's last inode is a file like any other.
TEST(ExtHostile, LastInodeIsListed)
{
    MemoryVolume volume(volumeBytes("ext-tiny.raw"));
    ASSERT_FALSE(volume.bytes.empty());
    const std::size_t table = static_cast<std::size_t>(Get(volume.bytes, 2048 + 8, 4));
    const std::uint32_t last = static_cast<std::uint32_t>(Get(volume.bytes, 1024, 4));
    // a.txt (inode 12) moves to the last inode.
    std::copy(volume.bytes.begin() + static_cast<std::ptrdiff_t>(table * 1024 + 11 * 256),
              volume.bytes.begin() + static_cast<std::ptrdiff_t>(table * 1024 + 12 * 256),
              volume.bytes.begin() + static_cast<std::ptrdiff_t>(table * 1024 + (last - 1) * 256));
    // The group's table is now in use to its end.
    Put<std::uint16_t>(volume.bytes, 2048 + 0x1C, 0);
    Put<std::uint16_t>(volume.bytes, 2048 + 0x32, 0);
    const std::size_t entry = rootDirectoryBlock(volume.bytes) + 24 + 20;
    ASSERT_EQ(Get(volume.bytes, entry, 4), 12u);
    Put<std::uint32_t>(volume.bytes, entry, last);
    ParsedVolume& parsed = volume.Parse(0, L"1");
    const parse_tool::ListedItem* item = parsed.Find(L"a.txt");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(ParsedVolume::InodeNumberOf(item->data), last);
    fixtures::TempDir out("ext-last");
    CString path;
    ASSERT_TRUE(parsed.Adaptor().SaveFile(item->data, CString(Utf8ToWide(out.path())), &path));
    const auto saved = fixtures::ReadFileBytes(WideToUtf8(path.str()));
    EXPECT_EQ(std::string(saved.begin(), saved.end()), "tiny ext\n");
}

// Directories whose maps name blocks another directory was read from
// (here sixteen copies of the root directory's inode) do not read them
// again: the pass reads no block twice, whatever the maps claim.
TEST(ExtHostile, BlocksClaimedByTwoDirectoriesAreReadOnce)
{
    auto tiny = volumeBytes("ext-tiny.raw");
    ASSERT_FALSE(tiny.empty());
    // The whole table in use, so that copies in its free slots are read.
    Put<std::uint16_t>(tiny, 2048 + 0x1C, 0);
    Put<std::uint16_t>(tiny, 2048 + 0x32, 0);
    std::string expected;
    int reads = 0;
    {
        MemoryVolume volume(tiny);
        expected = names(volume.Parse(0, L"1"));
        reads = volume.reader.reads;
    }
    const std::size_t table = static_cast<std::size_t>(Get(tiny, 2048 + 8, 4)) * 1024;
    for (std::size_t slot = 16; slot < 32; ++slot)
        std::copy(tiny.begin() + static_cast<std::ptrdiff_t>(table + 256),
                  tiny.begin() + static_cast<std::ptrdiff_t>(table + 512),
                  tiny.begin() + static_cast<std::ptrdiff_t>(table + slot * 256));
    MemoryVolume volume(tiny);
    EXPECT_EQ(names(volume.Parse(0, L"1")), expected);
    EXPECT_EQ(volume.reader.reads, reads);
}

// A folder named by a second entry keeps one place, and everything below
// it stays in the tree: d, linked again from its own child e as "back",
// stays under ROOT; x, named first by "loop" in its own child dd (walked
// before p), is shown under p, its other place. Neither later entry
// becomes a second folder.
TEST(ExtHostile, FolderLinkedFromTwoPlacesKeepsOnePlaceBelowRoot)
{
    const auto tiny = volumeBytes("ext-tiny.raw");
    ASSERT_FALSE(tiny.empty());
    fixtures::TempDir work("ext-linked-twice");
    const std::string image = work / "linked.raw";
    fixtures::WriteFileBytes(image, tiny);
    fixtures::WriteFileBytes(work / "leaf", {'l', 'e', 'a', 'f', '\n'});
    ASSERT_TRUE(debugfs::Change(image, {"mkdir /d/e", "ln /d /d/e/back", "mkdir /tmpx", "mkdir /tmpx/dd", "mkdir /p",
                                        "ln /tmpx /p/x", "unlink /tmpx", "ln /p/x /p/x/dd/loop", "cd /p/x/dd",
                                        "write " + (work / "leaf") + " leaf.txt"}));
    MemoryVolume volume(fixtures::ReadFileBytes(image));
    ParsedVolume& parsed = volume.Parse(0, L"1");
    std::multiset<std::wstring> paths;
    for (const auto& item : parsed.Items())
        paths.insert(item.path);
    EXPECT_EQ(paths, (std::multiset<std::wstring>{L".", L"a.txt", L"b.bin", L"d", L"d/c.txt", L"d/e", L"lost+found",
                                                   L"p", L"p/x", L"p/x/dd", L"p/x/dd/leaf.txt"}));

    fixtures::TempDir out("ext-linked-twice-save");
    const parse_tool::SaveReport report = parsed.Host().SaveAll(out.path(), true);
    EXPECT_TRUE(report.notWhole.empty());
    EXPECT_EQ(fixtures::ReadFileBytes(out / "d/c.txt").size(), 13893u);
    EXPECT_EQ(fixtures::ReadFileBytes(out / "p/x/dd/leaf.txt"), (std::vector<std::uint8_t>{'l', 'e', 'a', 'f', '\n'}));
}

// --- Inode tables that groups share or place past the volume ---------------

// An 8 MiB ext2 volume of 1 KiB blocks and 1024 groups of 8 blocks, 1024
// inodes per group, whose descriptors all name the same inode table
// (`table`), each of its 1024 inodes a regular file.
std::vector<std::uint8_t> sharedTableVolume(std::uint32_t table)
{
    constexpr std::uint32_t kBlocks = 8192;
    constexpr std::uint32_t kGroups = 1024;
    constexpr std::uint32_t kGroupInodes = 1024;
    std::vector<std::uint8_t> v(std::size_t{kBlocks} * 1024, 0);
    Put<std::uint32_t>(v, kSb + kInodeCount, kGroups * kGroupInodes);
    Put<std::uint32_t>(v, kSb + kBlockCountLow, kBlocks);
    Put<std::uint32_t>(v, kSb + kFirstDataBlock, 1);
    Put<std::uint32_t>(v, kSb + kBlocksPerGroup, 8);
    Put<std::uint32_t>(v, kSb + kInodesPerGroup, kGroupInodes);
    Put<std::uint16_t>(v, kSb + kMagic, kMagicValue);
    for (std::size_t g = 0; g < kGroups; ++g)
        Put<std::uint32_t>(v, 2048 + g * 32 + 8, table);
    // The table the volume really holds: 128 blocks from block 100.
    for (std::size_t i = 0; i < kGroupInodes; ++i)
        Put<std::uint16_t>(v, 100 * 1024 + i * 128, 0x81A4);
    return v;
}

struct SharedTableCase {
    const char* name;
    std::uint32_t table;
    std::size_t records;
};

class ExtSharedTableTest : public ::testing::TestWithParam<SharedTableCase> {};

// Records come from what the volume stores: each table block is read once,
// and only the room its inodes need is reserved.
TEST_P(ExtSharedTableTest, RecordsAreBoundedByTheTableBlocksStored)
{
    MemoryVolume volume(sharedTableVolume(GetParam().table));
    ext2Class& parser = volume.Parse(0, L"8").Parser();
    EXPECT_EQ(parser.fault, ExtFault::None);
    const int reads = volume.reader.reads;
    parser.ParseGroups();
    EXPECT_EQ(parser.records.size(), GetParam().records);
    EXPECT_LE(parser.records.capacity(), std::size_t{1024});
    EXPECT_LE(volume.reader.reads - reads, 1);
}

INSTANTIATE_TEST_SUITE_P(Tables, ExtSharedTableTest,
                         ::testing::Values(SharedTableCase{"OneTableForEveryGroup", 100, 1024},
                                           SharedTableCase{"TablesPastTheVolume", 0xFFFFFF00u, 0}),
                         [](const auto& param) { return std::string(param.param.name); });


// --- A large inode table with one block that cannot be read --------------

// A 2 MiB ext2 volume of 1 KiB blocks and one group of 4096 inodes, whose
// table (512 blocks from block 100) takes more than one read; each inode
// is a regular file whose size is its index + 1.
std::vector<std::uint8_t> largeTableVolume()
{
    constexpr std::uint32_t kBlocks = 2048;
    constexpr std::uint32_t kInodes = 4096;
    std::vector<std::uint8_t> v(std::size_t{kBlocks} * 1024, 0);
    Put<std::uint32_t>(v, kSb + kInodeCount, kInodes);
    Put<std::uint32_t>(v, kSb + kBlockCountLow, kBlocks);
    Put<std::uint32_t>(v, kSb + kFirstDataBlock, 1);
    Put<std::uint32_t>(v, kSb + kBlocksPerGroup, 8192);
    Put<std::uint32_t>(v, kSb + kInodesPerGroup, kInodes);
    Put<std::uint16_t>(v, kSb + kMagic, kMagicValue);
    Put<std::uint32_t>(v, 2048 + 8, 100);
    for (std::uint32_t i = 0; i < kInodes; ++i) {
        Put<std::uint16_t>(v, 100 * 1024 + i * 128, 0x81A4);
        Put<std::uint32_t>(v, 100 * 1024 + i * 128 + 4, i + 1);
    }
    return v;
}

// Only the inodes of the block that fails are lost; every other inode,
// on either side of it and of the table's reads, gets its own record, and
// the record's inode is read back from its place in the table.
TEST(ExtHostile, UnreadableBlockOfALargeTableLosesOnlyItsInodes)
{
    MemoryVolume volume(largeTableVolume());
    // Table block 300 holds inodes 2400 to 2407 (indices).
    volume.reader.failStart = (100 + 300) * 1024;
    volume.reader.failEnd = volume.reader.failStart + 1024;
    ext2Class& parser = volume.Parse(0, L"2").Parser();
    ASSERT_EQ(parser.fault, ExtFault::None);
    parser.ParseGroups();
    ASSERT_EQ(parser.records.size(), 4096u - 8u);
    std::uint32_t expected = 0;
    for (const InodeRecord& record : parser.records) {
        if (expected == 2400)
            expected = 2408;
        ASSERT_EQ(record.inode, expected);
        EXPECT_EQ(record.Size(), expected + 1u);
        EXPECT_TRUE(record.HasInode());
        ++expected;
    }
    for (const std::size_t at : {std::size_t{0}, std::size_t{2047}, std::size_t{2048}, std::size_t{2399},
                                 std::size_t{2400}, parser.records.size() - 1}) {
        SCOPED_TRACE(at);
        std::vector<BYTE> bytes;
        ASSERT_TRUE(parser.ReadInode(parser.records[at], bytes));
        EXPECT_EQ(ExtInode(ByteView(bytes.data(), bytes.size())).SizeLow(), parser.records[at].inode + 1);
    }
}

} // namespace
