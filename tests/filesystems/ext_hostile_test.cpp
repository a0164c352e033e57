// The ext parser over fixture volumes changed in memory where a fault
// needs an exact structure: a superblock that refuses the volume, a
// shifted or damaged start, stale inodes in tables the volume marks as
// unused, an unreadable inode table, a broken directory or file map, and
// the volume's last inode.
#include "ext_test_volume.h"
#include "support/address_space_cap.h"
#include "support/debugfs_oracle.h"

#include "filesystems/dispatch/unlisted_folders.h"
#include "filesystems/ext/superblock.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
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

// A record length that cannot be one (0, 13) breaks the chain of the root
// directory's block: the entries after it are still found, and the root
// is named as not listed whole.
TEST(ExtHostile, BrokenRecordLengthLosesNoEntryAfterIt)
{
    const auto tiny = volumeBytes("ext-tiny.raw");
    ASSERT_FALSE(tiny.empty());
    const std::string intact = names(MemoryVolume(tiny).Parse(0, L"1"));
    const std::size_t block = rootDirectoryBlock(tiny);
    // ".", "..", "lost+found" (20 bytes), "a.txt", "b.bin", "d".
    ASSERT_EQ(std::string(tiny.begin() + static_cast<std::ptrdiff_t>(block + 24 + 20 + 8),
                          tiny.begin() + static_cast<std::ptrdiff_t>(block + 24 + 20 + 13)),
              "a.txt");
    for (const std::size_t at : {block + 24, block + 24 + 20, block + 24 + 20 + 16}) {
        for (const std::uint16_t length : {std::uint16_t{0}, std::uint16_t{13}}) {
            SCOPED_TRACE(std::to_string(at - block) + " " + std::to_string(length));
            MemoryVolume volume(tiny);
            Put<std::uint16_t>(volume.bytes, at + 4, length);
            ParsedVolume& parsed = volume.Parse(0, L"1");
            EXPECT_EQ(names(parsed), intact);
            EXPECT_FALSE(parsed.Parser().RootListedWhole());
            EXPECT_TRUE(parsed.Parser().FoldersNotListedWhole().empty());
        }
    }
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
    // No group's table on the volume: the volume is refused.
    ExtFault fault;
};

class ExtSharedTableTest : public ::testing::TestWithParam<SharedTableCase> {};

// Records come from what the volume stores: each table block is read once,
// and only the room its inodes need is reserved.
TEST_P(ExtSharedTableTest, RecordsAreBoundedByTheTableBlocksStored)
{
    MemoryVolume volume(sharedTableVolume(GetParam().table));
    ext2Class& parser = volume.Parse(0, L"8").Parser();
    EXPECT_EQ(parser.fault, GetParam().fault);
    const int reads = volume.reader.reads;
    parser.ParseGroups();
    EXPECT_EQ(parser.records.size(), GetParam().records);
    EXPECT_LE(parser.records.capacity(), std::size_t{1024});
    EXPECT_LE(volume.reader.reads - reads, 1);
}

INSTANTIATE_TEST_SUITE_P(Tables, ExtSharedTableTest,
                         ::testing::Values(SharedTableCase{"OneTableForEveryGroup", 100, 1024, ExtFault::None},
                                           SharedTableCase{"TablesPastTheVolume", 0xFFFFFF00u, 0,
                                                           ExtFault::DescriptorTableUnreadable}),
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

// --- A root directory that cannot be read ------------------------------------

// The tiny volume's root inode (inode 2) in its table.
std::size_t rootInode(const std::vector<std::uint8_t>& volume)
{
    return static_cast<std::size_t>(Get(volume, 2048 + 8, 4)) * 1024 + 256;
}

struct LostRootCase {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
};

class ExtLostRootTest : public ::testing::TestWithParam<LostRootCase> {};

// With the root's block or its inode zeroed, the names of the root's own
// entries are gone, but its folders are not: each is found by its own ".."
// and shown under ROOT as "#" and its inode number, with everything below
// it under its own name; the root is named as not listed whole.
TEST_P(ExtLostRootTest, FoldersAreFoundByTheirOwnParentEntries)
{
    const auto tiny = volumeBytes("ext-tiny.raw");
    ASSERT_FALSE(tiny.empty());
    std::set<std::pair<std::wstring, bool>> expected;
    {
        MemoryVolume intact(tiny);
        const ParsedVolume& parsed = intact.Parse(0, L"1");
        std::map<std::wstring, std::wstring> topFolders;
        for (const auto& item : parsed.Items()) {
            if (item.depth == 0 && item.facts.folder && item.path != L".")
                topFolders[item.path] = L"#" + std::to_wstring(ParsedVolume::InodeNumberOf(item.data));
        }
        ASSERT_EQ(topFolders.size(), 2u);
        for (const auto& item : parsed.Items()) {
            const std::wstring top = item.path.substr(0, item.path.find(L'/'));
            const auto folder = topFolders.find(top);
            if (folder != topFolders.end())
                expected.emplace(folder->second + item.path.substr(top.size()), item.facts.folder);
        }
    }
    MemoryVolume volume(tiny);
    GetParam().damage(volume.bytes);
    ParsedVolume& parsed = volume.Parse(0, L"1");
    EXPECT_EQ(parsed.Result().outcome, ParseOutcome::Completed);
    std::set<std::pair<std::wstring, bool>> listed;
    for (const auto& item : parsed.Items())
        listed.emplace(item.path, item.facts.folder);
    EXPECT_EQ(listed, expected);
    EXPECT_FALSE(parsed.Parser().RootListedWhole());
    EXPECT_TRUE(parsed.Parser().FoldersNotListedWhole().empty());

    // What lies below a folder found so is saved whole; the save names the
    // folder that holds what is left of the root.
    fixtures::TempDir out("ext-lost-root");
    fixtures::TempDir dumps("ext-lost-root-dump");
    const parse_tool::SaveReport report = parsed.Host().SaveAll(out.path(), true);
    EXPECT_TRUE(report.notWhole.empty());
    EXPECT_EQ(report.cutFolders, std::vector<std::string>{out.path()});
    std::size_t saved = 0;
    for (const auto& [data, path] : report.pathOf) {
        const auto dumped = debugfs::Dump(Image("ext-tiny.raw"), {ParsedVolume::InodeNumberOf(data)}, dumps.path());
        ASSERT_EQ(dumped.size(), 1u);
        EXPECT_EQ(fixtures::ReadFileBytes(path), fixtures::ReadFileBytes(dumped.begin()->second)) << path;
        ++saved;
    }
    EXPECT_EQ(saved, 1u);
}

INSTANTIATE_TEST_SUITE_P(Damage, ExtLostRootTest,
                         ::testing::Values(LostRootCase{"RootBlockZeroed",
                                                        [](auto& b) {
                                                            const std::size_t at = rootDirectoryBlock(b);
                                                            std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(at),
                                                                        1024, 0);
                                                        }},
                                           LostRootCase{"RootInodeZeroed",
                                                        [](auto& b) {
                                                            const std::size_t at = rootInode(b);
                                                            std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(at),
                                                                        256, 0);
                                                        }}),
                         [](const auto& param) { return std::string(param.param.name); });

// A folder whose block is zeros lists what it can (nothing) and is named
// as not listed whole; the rest of the volume is as it was.
TEST(ExtHostile, FolderWhoseBlockIsZerosIsNamedAsNotListedWhole)
{
    const auto tiny = volumeBytes("ext-tiny.raw");
    ASSERT_FALSE(tiny.empty());
    std::string expected = names(MemoryVolume(tiny).Parse(0, L"1"));
    const std::string lost = "d/c.txt;";
    ASSERT_NE(expected.find(lost), std::string::npos);
    expected.erase(expected.find(lost), lost.size());
    const auto blocks = debugfs::Blocks(Image("ext-tiny.raw"), "/d");
    ASSERT_EQ(blocks.size(), 1u);
    MemoryVolume volume(tiny);
    std::fill_n(volume.bytes.begin() + static_cast<std::ptrdiff_t>(blocks[0] * 1024), 1024, 0);
    ParsedVolume& parsed = volume.Parse(0, L"1");
    EXPECT_EQ(names(parsed), expected);
    const parse_tool::ListedItem* d = parsed.Find(L"d");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(parsed.Parser().RootListedWhole());
    EXPECT_EQ(parsed.Parser().FoldersNotListedWhole(), std::vector<LPARAM>{d->data});
    // The page and the parse tool name it by its path.
    const std::vector<CString> paths = UnlistedFolderPaths(parsed.Host().Tree(), parsed.Adaptor(), 10);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0], CString(L"d"));
}

// --- Group descriptor tables ---------------------------------------------------

struct DescriptorCase {
    const char* name;
    const char* image;
    const wchar_t* sizeText;
    // Damages the copies of the descriptors that dumpe2fs places (each
    // copy's group and blocks), in the volume or through its reader.
    std::function<void(MemoryVolume&, const std::vector<debugfs::DescriptorCopy>&)> damage;
    bool refused;
};

void zeroCopies(MemoryVolume& volume, const std::vector<debugfs::DescriptorCopy>& copies,
                const std::function<bool(const debugfs::DescriptorCopy&)>& which)
{
    for (const auto& copy : copies) {
        if (which(copy))
            std::fill(volume.bytes.begin() + static_cast<std::ptrdiff_t>(copy.first * 1024),
                      volume.bytes.begin() + static_cast<std::ptrdiff_t>((copy.last + 1) * 1024), 0);
    }
}

class ExtDescriptorCopyTest : public ::testing::TestWithParam<DescriptorCase> {};

// Each group's descriptor comes from the first copy that holds a sane one:
// a primary table (or meta group block) that is zeros or cannot be read
// loses nothing while a copy is intact. With every copy gone no inode can
// be found, and the volume is refused as one whose table cannot be read.
TEST_P(ExtDescriptorCopyTest, DescriptorsComeFromAnIntactCopy)
{
    ASSERT_FALSE(fixtures::Ensure("ext_images.sh").empty());
    ASSERT_FALSE(fixtures::Ensure("ext_field_volumes.sh").empty());
    const DescriptorCase& c = GetParam();
    const auto intactBytes = fixtures::ReadFileBytes(Image(c.image));
    ASSERT_FALSE(intactBytes.empty());
    ASSERT_EQ(Get(intactBytes, 1024 + 0x18, 4), 0u) << "blocks of 1 KiB";
    const auto copies = debugfs::DescriptorCopies(Image(c.image));
    ASSERT_GT(copies.size(), 2u);
    const std::string intact = names(MemoryVolume(intactBytes).Parse(0, c.sizeText));
    MemoryVolume volume(intactBytes);
    c.damage(volume, copies);
    ParsedVolume& parsed = volume.Parse(0, c.sizeText);
    if (c.refused) {
        EXPECT_EQ(parsed.Result().outcome, ParseOutcome::Refused);
        EXPECT_EQ(parsed.Result().boxText, CString(L"Selected Drive is not a valid ext2/3/4 volume"));
        EXPECT_EQ(parsed.Parser().fault, ExtFault::DescriptorTableUnreadable);
        EXPECT_TRUE(parsed.Items().empty());
        return;
    }
    EXPECT_EQ(parsed.Result().outcome, ParseOutcome::Completed);
    EXPECT_EQ(names(parsed), intact);
    EXPECT_EQ(parsed.Parser().CountNotListedWhole(), 0u);
    fixtures::TempDir out("ext-descriptor-copy");
    EXPECT_TRUE(parsed.Host().SaveAll(out.path(), true).notWhole.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Tables, ExtDescriptorCopyTest,
    ::testing::Values(
        DescriptorCase{"PrimaryZeroed", "ext2-1k.raw", L"16",
                       [](auto& v, const auto& copies) {
                           zeroCopies(v, copies, [](const auto& copy) { return copy.group == 0; });
                       },
                       false},
        DescriptorCase{"PrimaryUnreadable", "ext2-1k.raw", L"16",
                       [](auto& v, const auto& copies) {
                           v.reader.failStart = copies.front().first * 1024;
                           v.reader.failEnd = (copies.front().last + 1) * 1024;
                       },
                       false},
        DescriptorCase{"EveryCopyZeroed", "ext2-1k.raw", L"16",
                       [](auto& v, const auto& copies) { zeroCopies(v, copies, [](const auto&) { return true; }); },
                       true},
        // meta_bg: groups 16 to 31 have their block in group 16, with
        // copies in groups 17 and 31.
        DescriptorCase{"MetaGroupBlockZeroed", "ext-meta-bg.raw", L"64",
                       [](auto& v, const auto& copies) {
                           zeroCopies(v, copies, [](const auto& copy) { return copy.group == 16; });
                       },
                       false},
        DescriptorCase{"MetaGroupBlockAndFirstCopyZeroed", "ext-meta-bg.raw", L"64",
                       [](auto& v, const auto& copies) {
                           zeroCopies(v, copies, [](const auto& copy) { return copy.group == 16 || copy.group == 17; });
                       },
                       false},
        // meta_bg from group 0 on (as mke2fs -O meta_bg makes it): group 0's
        // block (block 2, where the classic table of this volume lies with
        // the same descriptors) is zeros; its copy in group 1 is intact.
        DescriptorCase{"FirstMetaGroupBlockZeroed", "ext-meta-bg.raw", L"64",
                       [](auto& v, const auto& copies) {
                           Put<std::uint32_t>(v.bytes, kSb + kFirstMetaGroup, 0);
                           zeroCopies(v, copies, [](const auto& copy) { return copy.group == 0; });
                       },
                       false}),
    [](const auto& param) { return std::string(param.param.name); });

// --- A superblock that claims more groups than the image stores --------------

// A terabyte of 8-block groups (2^27 of them, 8 GiB of descriptors) claimed
// by a 1 MiB volume in a disk that claims a terabyte: the table is bounded
// by what the image stores, and the volume is refused at once, in little
// memory, as not valid.
TEST(ExtHostile, DescriptorTablePastWhatTheImageStoresIsRefused)
{
    auto tiny = volumeBytes("ext-tiny.raw");
    ASSERT_FALSE(tiny.empty());
    constexpr std::uint64_t kTerabyte = std::uint64_t{1} << 40;
    Put<std::uint32_t>(tiny, kSb + kBlockCountLow, 1u << 30);
    Put<std::uint32_t>(tiny, kSb + kBlocksPerGroup, 8);
    ASSERT_EQ(ExtSuperblock::Parse(ByteView(tiny.data() + kSb, 1024)).groupCount, 1u << 27);
    const auto parse = [&] {
        MemoryDiskReader reader(tiny, kTerabyte);
        reader.Open(CString(L""));
        ParsedVolume parsed(reader, 0, L"1048576");
        return parsed.Result().outcome == ParseOutcome::Refused && parsed.Parser().fault == ExtFault::GroupCount &&
               parsed.Items().empty();
    };
    if (address_space_cap::SanitizerBuild()) {
        EXPECT_TRUE(parse());
        return;
    }
    EXPECT_TRUE(address_space_cap::EndsWithin(address_space_cap::HeldBytes() + (std::uint64_t{512} << 20), 60, parse));
}

} // namespace
