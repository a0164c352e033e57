// The ext on-disk structures one at a time, each built byte by byte: the
// superblock's geometry checks, the directory-block walk, the extent tree
// and the block map, with the faults each check names.
#include "ext_test_volume.h"

#include "filesystems/ext/directory_block.h"
#include "filesystems/ext/file_map.h"
#include "filesystems/ext/inode.h"
#include "filesystems/ext/name_arena.h"
#include "filesystems/ext/superblock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using ext_test::Put;

// --- Superblock -----------------------------------------------------------

std::vector<std::uint8_t> tinySuperblock()
{
    const auto volume = fixtures::ReadFileBytes(ext_test::Image("ext-tiny.raw"));
    return std::vector<std::uint8_t>(volume.begin() + 1024, volume.begin() + 2048);
}

struct SuperblockCase {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> change;
    ExtFault fault;
};

class SuperblockCheckTest : public ::testing::TestWithParam<SuperblockCase> {};

TEST_P(SuperblockCheckTest, NamesTheRuleBroken)
{
    ASSERT_FALSE(fixtures::Ensure("ext_images.sh").empty());
    auto bytes = tinySuperblock();
    GetParam().change(bytes);
    EXPECT_EQ(ExtSuperblock::Parse(ByteView(bytes.data(), bytes.size())).Check(), GetParam().fault);
}

using namespace ext_superblock;

INSTANTIATE_TEST_SUITE_P(
    Rules, SuperblockCheckTest,
    ::testing::Values(
        SuperblockCase{"Intact", [](auto&) {}, ExtFault::None},
        SuperblockCase{"NoMagic", [](auto& b) { Put<std::uint16_t>(b, kMagic, 0xEF52); }, ExtFault::Magic},
        SuperblockCase{"BlocksOf64KiB", [](auto& b) { Put<std::uint32_t>(b, kLogBlockSize, 6); }, ExtFault::None},
        SuperblockCase{"BlocksOf128KiB", [](auto& b) { Put<std::uint32_t>(b, kLogBlockSize, 7); }, ExtFault::BlockSize},
        SuperblockCase{"NoBlocksPerGroup", [](auto& b) { Put<std::uint32_t>(b, kBlocksPerGroup, 0); },
                       ExtFault::BlocksPerGroup},
        SuperblockCase{"MoreInodesPerGroupThanABitmapHolds",
                       [](auto& b) { Put<std::uint32_t>(b, kInodesPerGroup, 8 * 1024 + 8); }, ExtFault::InodesPerGroup},
        SuperblockCase{"NoInodesPerGroup", [](auto& b) { Put<std::uint32_t>(b, kInodesPerGroup, 0); },
                       ExtFault::InodesPerGroup},
        SuperblockCase{"InodeSizeNotAPowerOfTwo", [](auto& b) { Put<std::uint16_t>(b, kInodeSize, 200); },
                       ExtFault::InodeSize},
        // 0 means the classic 128 bytes.
        SuperblockCase{"InodeSizeZero", [](auto& b) { Put<std::uint16_t>(b, kInodeSize, 0); }, ExtFault::None},
        SuperblockCase{"DescriptorSizeZero", [](auto& b) { Put<std::uint16_t>(b, kDescriptorSize, 0); },
                       ExtFault::DescriptorSize},
        SuperblockCase{"DescriptorSizeHuge", [](auto& b) { Put<std::uint16_t>(b, kDescriptorSize, 0x8000); },
                       ExtFault::DescriptorSize},
        SuperblockCase{"MoreInodesThanTheGroupsHold", [](auto& b) { Put<std::uint32_t>(b, kInodeCount, 33); },
                       ExtFault::InodeCount},
        SuperblockCase{"MoreBlocksPerGroupThanABitmapHolds",
                       [](auto& b) { Put<std::uint32_t>(b, kBlocksPerGroup, 8 * 1024 + 8); }, ExtFault::BlocksPerGroup},
        // With bigalloc the bitmap counts clusters (here of 16 blocks).
        SuperblockCase{"BigallocGroupOfAFullBitmapOfClusters",
                       [](auto& b) {
                           b[kReadOnlyFeatures + 1] |= 0x02;
                           Put<std::uint32_t>(b, kLogClusterSize, 4);
                           Put<std::uint32_t>(b, kClustersPerGroup, 8 * 1024);
                           Put<std::uint32_t>(b, kBlocksPerGroup, 16 * 8 * 1024);
                       },
                       ExtFault::None},
        SuperblockCase{"BigallocBlocksPerGroupNotItsClusters",
                       [](auto& b) {
                           b[kReadOnlyFeatures + 1] |= 0x02;
                           Put<std::uint32_t>(b, kLogClusterSize, 4);
                           Put<std::uint32_t>(b, kClustersPerGroup, 8 * 1024);
                           Put<std::uint32_t>(b, kBlocksPerGroup, 16 * 8 * 1024 + 16);
                       },
                       ExtFault::BlocksPerGroup},
        SuperblockCase{"BigallocClusterSmallerThanABlock",
                       [](auto& b) {
                           b[kReadOnlyFeatures + 1] |= 0x02;
                           Put<std::uint32_t>(b, kLogBlockSize, 1);
                           Put<std::uint32_t>(b, kLogClusterSize, 0);
                       },
                       ExtFault::BlocksPerGroup},
        SuperblockCase{"FirstDataBlockPastTheEnd", [](auto& b) { Put<std::uint32_t>(b, kFirstDataBlock, 1024); },
                       ExtFault::GroupCount}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ExtSuperblock, GeometryOfTheTinyVolume)
{
    ASSERT_FALSE(fixtures::Ensure("ext_images.sh").empty());
    auto bytes = tinySuperblock();
    ExtSuperblock sb = ExtSuperblock::Parse(ByteView(bytes.data(), bytes.size()));
    EXPECT_EQ(sb.blockBytes, 1024u);
    EXPECT_EQ(sb.blockCount, 1024u);
    EXPECT_EQ(sb.groupCount, 1u);
    EXPECT_EQ(sb.inodeBytes, 256u);
    EXPECT_EQ(sb.descriptorBytes, 64u);
    EXPECT_TRUE(sb.FileTypeInEntries());
    EXPECT_TRUE(sb.DescriptorsTrackUse());
    // A copy of group 3's: its group's first block (1 KiB blocks start
    // counting at block 1).
    Put<std::uint16_t>(bytes, kBlockGroupNumber, 3);
    Put<std::uint32_t>(bytes, kBlocksPerGroup, 256);
    sb = ExtSuperblock::Parse(ByteView(bytes.data(), bytes.size()));
    EXPECT_EQ(sb.OwnOffset(), (3u * 256 + 1) * 1024);
}

// Which groups keep a superblock copy: with sparse_super groups 0, 1 and
// the powers of 3, 5 and 7; with sparse_super2 the two groups named; with
// neither every group.
TEST(ExtSuperblock, GroupsWithSuperblockCopies)
{
    ExtSuperblock sb;
    sb.readOnlyFeatures = kSparseSuper;
    std::string copies;
    for (UINT32 g = 0; g < 130; ++g) {
        if (sb.HasSuperblockCopy(g))
            copies += std::to_string(g) + " ";
    }
    EXPECT_EQ(copies, "0 1 3 5 7 9 25 27 49 81 125 ");
    sb.compatibleFeatures = kSparseSuper2;
    sb.backupGroups[0] = 1;
    sb.backupGroups[1] = 6;
    EXPECT_TRUE(sb.HasSuperblockCopy(0));
    EXPECT_TRUE(sb.HasSuperblockCopy(6));
    EXPECT_FALSE(sb.HasSuperblockCopy(3));
    sb = ExtSuperblock();
    EXPECT_TRUE(sb.HasSuperblockCopy(4));
}

// --- Directory blocks -----------------------------------------------------

// An entry: inode, record length, name; with file types the name length
// is a byte followed by the type.
void putEntry(std::vector<std::uint8_t>& block, std::size_t at, std::uint32_t inode, std::uint16_t recordLength,
              const std::string& name, bool fileTypes = true, std::uint8_t type = 1)
{
    Put<std::uint32_t>(block, at, inode);
    Put<std::uint16_t>(block, at + 4, recordLength);
    if (fileTypes) {
        block[at + 6] = static_cast<std::uint8_t>(name.size());
        block[at + 7] = type;
    } else {
        Put<std::uint16_t>(block, at + 6, static_cast<std::uint16_t>(name.size()));
    }
    std::memcpy(block.data() + at + 8, name.data(), name.size());
}

// The names the walk gives, and "|cut" when it says that not every entry
// could be read. Inodes 2, 11, 12 and 14 are in use.
std::string listed(const std::vector<std::uint8_t>& block, bool fileTypes = true)
{
    std::string names;
    const bool whole = ForEachDirectoryEntry(
        ByteView(block.data(), block.size()), fileTypes,
        [&](const ExtDirectoryEntry& entry) {
            names += std::string(reinterpret_cast<const char*>(entry.name), entry.nameLength) + ";";
            return true;
        },
        [](const ExtDirectoryEntry& entry) {
            return entry.inode == 2 || entry.inode == 11 || entry.inode == 12 || entry.inode == 14;
        });
    return whole ? names : names + "|cut";
}

struct DirectoryCase {
    const char* name;
    // Changes a block of ".", "..", "a", "gone" (deleted: inside the
    // record of "a"), "b" (to the block's end).
    std::function<void(std::vector<std::uint8_t>&)> change;
    const char* names;
};

class DirectoryBlockTest : public ::testing::TestWithParam<DirectoryCase> {};

// The walk steps over entries that name nothing. A record length that
// cannot be one breaks the chain: the entry is still read when the rest of
// it is sound, the walk goes on at the next sound entry that names an
// inode in use (not at the deleted one inside the record before), and the
// walk says that the block was not read whole.
TEST_P(DirectoryBlockTest, WalkReadsEveryEntryItCanAndSaysWhenOneIsLost)
{
    std::vector<std::uint8_t> block(1024);
    putEntry(block, 0, 2, 12, ".", true, 2);
    putEntry(block, 12, 2, 12, "..", true, 2);
    putEntry(block, 24, 12, 28, "a");
    putEntry(block, 36, 13, 16, "gone");
    putEntry(block, 52, 14, 1024 - 52, "b");
    GetParam().change(block);
    EXPECT_EQ(listed(block), GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, DirectoryBlockTest,
    ::testing::Values(DirectoryCase{"Intact", [](auto&) {}, ".;..;a;b;"},
                      DirectoryCase{"RecordLengthZero", [](auto& b) { Put<std::uint16_t>(b, 24 + 4, 0); },
                                    ".;..;a;b;|cut"},
                      DirectoryCase{"RecordLengthBelowAnEntry", [](auto& b) { Put<std::uint16_t>(b, 24 + 4, 6); },
                                    ".;..;a;b;|cut"},
                      DirectoryCase{"RecordLengthOfAHeadAlone", [](auto& b) { Put<std::uint16_t>(b, 24 + 4, 8); },
                                    ".;..;a;b;|cut"},
                      DirectoryCase{"RecordLengthNotAMultipleOfFour",
                                    [](auto& b) { Put<std::uint16_t>(b, 24 + 4, 13); }, ".;..;a;b;|cut"},
                      DirectoryCase{"RecordLengthPastTheBlock",
                                    [](auto& b) { Put<std::uint16_t>(b, 52 + 4, 1024 - 52 + 4); }, ".;..;a;b;|cut"},
                      // The broken entry names no inode in use: it is lost,
                      // the walk goes on after it.
                      DirectoryCase{"BrokenEntryOfAnInodeNotInUse",
                                    [](auto& b) {
                                        Put<std::uint16_t>(b, 24 + 4, 13);
                                        Put<std::uint32_t>(b, 24, 13);
                                    },
                                    ".;..;b;|cut"},
                      // The entry after the break holds a '/': no place to
                      // go on from.
                      DirectoryCase{"NoSoundEntryAfterTheBreak",
                                    [](auto& b) {
                                        Put<std::uint16_t>(b, 24 + 4, 13);
                                        b[52 + 8] = '/';
                                    },
                                    ".;..;a;|cut"},
                      // A damaged name length costs its own entry only.
                      DirectoryCase{"NameLongerThanItsRecord", [](auto& b) { b[24 + 6] = 21; }, ".;..;b;|cut"},
                      DirectoryCase{"NameLengthZero", [](auto& b) { b[24 + 6] = 0; }, ".;..;b;|cut"},
                      DirectoryCase{"NoName", [](auto& b) { b[52 + 6] = 0; }, ".;..;a;|cut"},
                      // The kernel's deleted first entry of a block: inode 0,
                      // name length 0, its record length kept.
                      DirectoryCase{"FirstEntryDeleted",
                                    [](auto& b) {
                                        Put<std::uint32_t>(b, 0, 0);
                                        b[6] = 0;
                                        b[8] = 0;
                                    },
                                    "..;a;b;"}),
    [](const auto& param) { return std::string(param.param.name); });

// A 64 KiB block's whole length does not fit in the 16-bit field: it is
// stored as 65535 (or 0), and lengths past 65535 keep their high bits in
// the two low ones.
TEST(ExtDirectoryBlock, RecordLengthsOfA64KiBBlock)
{
    EXPECT_EQ(DecodedRecordLength(0xFFFF, 65536), 65536u);
    EXPECT_EQ(DecodedRecordLength(0, 65536), 65536u);
    EXPECT_EQ(DecodedRecordLength(0x0011, 65536), 0x10010u);
    EXPECT_EQ(DecodedRecordLength(0xFFFF, 32768), 0xFFFFu);
    std::vector<std::uint8_t> block(65536);
    putEntry(block, 0, 11, 0xFFFF, "lone");
    EXPECT_EQ(listed(block), "lone;");
    putEntry(block, 0, 11, 12, ".", true, 2);
    putEntry(block, 12, 12, 0xFFF4 - 12, "a");
    // 65536 - 65524 = 12 bytes: a last record of 12.
    putEntry(block, 0xFFF4, 14, 12, "b");
    EXPECT_EQ(listed(block), ".;a;b;");
}

TEST(ExtDirectoryBlock, WithoutFileTypesTheNameLengthIsSixteenBits)
{
    std::vector<std::uint8_t> block(512);
    const std::string longName(300, 'x');
    putEntry(block, 0, 11, 8 + 300 + 4, longName, false);
    putEntry(block, 312, 12, 512 - 312, "y", false);
    EXPECT_EQ(listed(block, false), longName + ";y;");
}

// --- Extent trees and block maps ------------------------------------------

class MemoryBlocks : public ExtBlockSource {
public:
    MemoryBlocks(std::uint32_t blockBytes, std::uint64_t count) : m_blockBytes(blockBytes), m_bytes(blockBytes * count) {}
    UINT32 BlockBytes() const override { return m_blockBytes; }
    UINT64 BlockCount() const override { return m_bytes.size() / m_blockBytes; }
    bool ReadBlocks(UINT64 block, UINT64 count, BYTE* out) override
    {
        ++reads;
        std::memcpy(out, m_bytes.data() + block * m_blockBytes, count * m_blockBytes);
        return true;
    }
    std::vector<std::uint8_t> Block(std::uint64_t block) const
    {
        return std::vector<std::uint8_t>(m_bytes.begin() + static_cast<std::ptrdiff_t>(block * m_blockBytes),
                                         m_bytes.begin() + static_cast<std::ptrdiff_t>((block + 1) * m_blockBytes));
    }
    void Store(std::uint64_t block, const std::vector<std::uint8_t>& bytes)
    {
        std::memcpy(m_bytes.data() + block * m_blockBytes, bytes.data(), bytes.size());
    }
    int reads = 0;

private:
    std::uint32_t m_blockBytes;
    std::vector<std::uint8_t> m_bytes;
};

constexpr std::uint32_t kBlock = 1024;

void header(std::vector<std::uint8_t>& node, std::uint16_t entries, std::uint16_t capacity, std::uint16_t depth)
{
    Put<std::uint16_t>(node, 0, 0xF30A);
    Put<std::uint16_t>(node, 2, entries);
    Put<std::uint16_t>(node, 4, capacity);
    Put<std::uint16_t>(node, 6, depth);
}

void leafEntry(std::vector<std::uint8_t>& node, int slot, std::uint32_t first, std::uint16_t length, std::uint64_t start)
{
    const std::size_t at = 12 + 12 * static_cast<std::size_t>(slot);
    Put<std::uint32_t>(node, at, first);
    Put<std::uint16_t>(node, at + 4, length);
    Put<std::uint16_t>(node, at + 6, static_cast<std::uint16_t>(start >> 32));
    Put<std::uint32_t>(node, at + 8, static_cast<std::uint32_t>(start));
}

void indexEntry(std::vector<std::uint8_t>& node, int slot, std::uint32_t first, std::uint64_t child)
{
    const std::size_t at = 12 + 12 * static_cast<std::size_t>(slot);
    Put<std::uint32_t>(node, at, first);
    Put<std::uint32_t>(node, at + 4, static_cast<std::uint32_t>(child));
    Put<std::uint16_t>(node, at + 8, static_cast<std::uint16_t>(child >> 32));
}

// A depth-2 tree: the root (in the inode) names node 10, which names the
// leaves 11 and 12. Leaf 11: blocks 0-1 at 100, a hole, blocks 5-7
// allocated but unwritten; leaf 12: block 10 at 200.
struct ExtentTreeFixture {
    MemoryBlocks blocks{kBlock, 300};
    std::vector<std::uint8_t> root = std::vector<std::uint8_t>(60);
    ExtentTreeFixture()
    {
        header(root, 1, 4, 2);
        indexEntry(root, 0, 0, 10);
        std::vector<std::uint8_t> node(kBlock);
        header(node, 2, 84, 1);
        indexEntry(node, 0, 0, 11);
        indexEntry(node, 1, 10, 12);
        blocks.Store(10, node);
        std::vector<std::uint8_t> leaf(kBlock);
        header(leaf, 2, 84, 0);
        leafEntry(leaf, 0, 0, 2, 100);
        leafEntry(leaf, 1, 5, 32768 + 3, 150);
        blocks.Store(11, leaf);
        std::vector<std::uint8_t> last(kBlock);
        header(last, 1, 84, 0);
        leafEntry(last, 0, 10, 1, 200);
        blocks.Store(12, last);
    }
    ExtFileMap Map(std::uint64_t fileBlocks = 20) { return MapExtentTree(ByteView(root.data(), 60), blocks, fileBlocks); }
};

std::string runsText(const std::vector<MappedRun>& runs)
{
    std::string text;
    for (const MappedRun& run : runs) {
        text += std::to_string(run.vcn) + "+" + std::to_string(run.count);
        text += run.sparse ? "@hole " : "@" + std::to_string(run.lcn) + " ";
    }
    return text;
}

TEST(ExtExtentTree, DepthTwoTreeMapsInFileOrder)
{
    ExtentTreeFixture tree;
    const ExtFileMap map = tree.Map();
    EXPECT_FALSE(map.damaged);
    EXPECT_EQ(runsText(map.runs), "0+2@100 5+3@hole 10+1@200 ");
    // Below the size, nothing past it is read.
    ExtentTreeFixture shorter;
    EXPECT_EQ(runsText(shorter.Map(6).runs), "0+2@100 5+1@hole ");
    EXPECT_EQ(shorter.blocks.reads, 2);
}

struct ExtentFaultCase {
    const char* name;
    std::function<void(ExtentTreeFixture&)> change;
    ExtFault fault;
    const char* runs;
};

class ExtentFaultTest : public ::testing::TestWithParam<ExtentFaultCase> {};

TEST_P(ExtentFaultTest, BrokenNodesAreLeftOutAndNamed)
{
    ExtentTreeFixture tree;
    GetParam().change(tree);
    const ExtFileMap map = tree.Map();
    EXPECT_TRUE(map.damaged);
    EXPECT_EQ(map.fault, GetParam().fault);
    EXPECT_EQ(runsText(map.runs), GetParam().runs);
    EXPECT_LT(tree.blocks.reads, 10);
}

// Rewrites node 10 (or a leaf) through a callback on its bytes.
std::function<void(ExtentTreeFixture&)> onBlock(std::uint64_t block, std::function<void(std::vector<std::uint8_t>&)> edit)
{
    return [block, edit](ExtentTreeFixture& tree) {
        auto bytes = tree.blocks.Block(block);
        edit(bytes);
        tree.blocks.Store(block, bytes);
    };
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ExtentFaultTest,
    ::testing::Values(
        // Node 10 names itself at the same depth: the descent must go down.
        ExtentFaultCase{"ChildNotBelowItsParent", onBlock(10, [](auto& n) { indexEntry(n, 0, 0, 10); header(n, 2, 84, 2); }),
                        ExtFault::ExtentDepth, ""},
        ExtentFaultCase{"NodeMetTwice", onBlock(10, [](auto& n) { indexEntry(n, 1, 10, 11); }), ExtFault::ExtentLoop,
                        "0+2@100 5+3@hole "},
        ExtentFaultCase{"RootTooDeep", [](ExtentTreeFixture& tree) { header(tree.root, 1, 4, 6); }, ExtFault::ExtentDepth, ""},
        ExtentFaultCase{"MoreEntriesThanTheNodeHolds", onBlock(12, [](auto& n) { header(n, 90, 84, 0); }),
                        ExtFault::ExtentCount, "0+2@100 5+3@hole "},
        ExtentFaultCase{"CapacityPastTheRoot", [](ExtentTreeFixture& tree) { header(tree.root, 1, 5, 2); },
                        ExtFault::ExtentCount, ""},
        ExtentFaultCase{"NoMagic", onBlock(11, [](auto& n) { n[0] = 0; }), ExtFault::ExtentMagic, "10+1@200 "},
        ExtentFaultCase{"ExtentPastTheVolume", onBlock(12, [](auto& n) { leafEntry(n, 0, 10, 1, 299 + 1); }),
                        ExtFault::BlockOutside, "0+2@100 5+3@hole "},
        ExtentFaultCase{"NodePastTheVolume", onBlock(10, [](auto& n) { indexEntry(n, 1, 10, std::uint64_t{1} << 40); }),
                        ExtFault::BlockOutside, "0+2@100 5+3@hole "}),
    [](const auto& param) { return std::string(param.param.name); });

// Extents and nodes past 2^32 blocks keep the high 16 bits of their
// block numbers.
TEST(ExtExtentTree, BlockNumbersPastThirtyTwoBits)
{
    // A volume of 2^40 blocks whose node block holds one leaf.
    class Huge : public ExtBlockSource {
    public:
        UINT32 BlockBytes() const override { return kBlock; }
        UINT64 BlockCount() const override { return UINT64{1} << 40; }
        bool ReadBlocks(UINT64 block, UINT64, BYTE* out) override
        {
            read = block;
            std::vector<std::uint8_t> leaf(kBlock);
            header(leaf, 1, 84, 0);
            leafEntry(leaf, 0, 0, 3, (UINT64{7} << 32) + 9);
            std::memcpy(out, leaf.data(), kBlock);
            return true;
        }
        UINT64 read = 0;
    } blocks;
    std::vector<std::uint8_t> root(60);
    header(root, 1, 4, 1);
    indexEntry(root, 0, 0, (UINT64{5} << 32) + 1);
    const ExtFileMap map = MapExtentTree(ByteView(root.data(), 60), blocks, 3);
    EXPECT_FALSE(map.damaged);
    EXPECT_EQ(blocks.read, (UINT64{5} << 32) + 1);
    EXPECT_EQ(runsText(map.runs), "0+3@" + std::to_string((UINT64{7} << 32) + 9) + " ");
}

TEST(ExtExtentTree, OverlappingExtentsKeepTheFirstClaim)
{
    MemoryBlocks blocks(kBlock, 300);
    std::vector<std::uint8_t> root(60);
    header(root, 3, 4, 0);
    leafEntry(root, 0, 4, 4, 50);
    leafEntry(root, 1, 0, 6, 100);
    leafEntry(root, 2, 2, 1, 200);
    const ExtFileMap map = MapExtentTree(ByteView(root.data(), 60), blocks, 20);
    EXPECT_EQ(runsText(map.runs), "0+6@100 6+2@52 ");
}

// Twelve direct blocks, then single, double and triple indirect ones; a
// zero is a hole.
TEST(ExtBlockMap, HolesAndIndirectLevels)
{
    MemoryBlocks blocks(kBlock, 300);
    std::vector<std::uint8_t> area(60);
    Put<std::uint32_t>(area, 0, 20);
    Put<std::uint32_t>(area, 4, 21);
    Put<std::uint32_t>(area, 11 * 4, 30);
    Put<std::uint32_t>(area, 12 * 4, 40); // single indirect
    Put<std::uint32_t>(area, 13 * 4, 41); // double indirect
    std::vector<std::uint8_t> single(kBlock);
    Put<std::uint32_t>(single, 0, 31);
    Put<std::uint32_t>(single, 4, 32);
    blocks.Store(40, single);
    std::vector<std::uint8_t> twice(kBlock);
    Put<std::uint32_t>(twice, 4, 42); // the second 256 blocks of the double range
    blocks.Store(41, twice);
    std::vector<std::uint8_t> below(kBlock);
    Put<std::uint32_t>(below, 0, 60);
    blocks.Store(42, below);
    const std::uint64_t doubleStart = 12 + 256;
    const ExtFileMap map = MapBlockList(ByteView(area.data(), 60), blocks, doubleStart + 256 + 1);
    EXPECT_FALSE(map.damaged);
    EXPECT_EQ(runsText(map.runs), "0+2@20 11+3@30 " + std::to_string(doubleStart + 256) + "+1@60 ");
}

TEST(ExtBlockMap, AnIndirectBlockMetAgainMapsNothing)
{
    MemoryBlocks blocks(kBlock, 300);
    std::vector<std::uint8_t> area(60);
    Put<std::uint32_t>(area, 13 * 4, 41);
    // The double indirect block names itself as every single indirect block.
    std::vector<std::uint8_t> loop(kBlock);
    for (std::size_t i = 0; i < kBlock / 4; ++i)
        Put<std::uint32_t>(loop, i * 4, 41);
    blocks.Store(41, loop);
    const ExtFileMap map = MapBlockList(ByteView(area.data(), 60), blocks, MaxBlockListFileBlocks(kBlock));
    EXPECT_TRUE(map.damaged);
    EXPECT_EQ(map.fault, ExtFault::IndirectLoop);
    EXPECT_TRUE(map.runs.empty());
    EXPECT_EQ(blocks.reads, 1);
}

TEST(ExtBlockMap, ABlockPastTheVolumeIsLeftOut)
{
    MemoryBlocks blocks(kBlock, 300);
    std::vector<std::uint8_t> area(60);
    Put<std::uint32_t>(area, 0, 20);
    Put<std::uint32_t>(area, 4, 300);
    const ExtFileMap map = MapBlockList(ByteView(area.data(), 60), blocks, 2);
    EXPECT_EQ(map.fault, ExtFault::BlockOutside);
    EXPECT_EQ(runsText(map.runs), "0+1@20 ");
}

// --- Inodes ---------------------------------------------------------------

TEST(ExtInode, ModesThatPassForFoldersOrFilesAreDropped)
{
    struct Case {
        std::uint16_t mode;
        std::uint16_t listed;
    };
    for (const Case c : {Case{0x41ED, 0x41ED}, Case{0x81A4, 0x81A4}, Case{0xA1FF, 0xA1FF}, Case{0x11A4, 0x11A4},
                         Case{0x2190, 0x2190}, Case{0x6190, 0x0190}, Case{0xC1ED, 0x01ED}, Case{0xE1ED, 0x01ED}}) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(ListedMode(c.mode), c.listed);
    }
}

// Times are signed seconds; a large inode's extra word adds two bits of
// epoch and the nanoseconds.
TEST(ExtInode, TimesWithAndWithoutTheExtraWord)
{
    std::vector<std::uint8_t> inode(256);
    Put<std::uint32_t>(inode, ext_inode::kModificationTime, 0x80000000u);
    Put<std::uint32_t>(inode, ext_inode::kModificationTimeExtra, (500000000u << 2) | 1u);
    Put<std::uint16_t>(inode, ext_inode::kExtraSize, 32);
    ExtTime time = ExtInode(ByteView(inode.data(), inode.size())).ModificationTime();
    EXPECT_EQ(time.seconds, 0x80000000LL);
    EXPECT_EQ(time.nanoseconds, 500000000u);
    // Without extra bytes in use the word is not there.
    Put<std::uint16_t>(inode, ext_inode::kExtraSize, 0);
    time = ExtInode(ByteView(inode.data(), inode.size())).ModificationTime();
    EXPECT_EQ(time.seconds, -0x80000000LL);
    EXPECT_EQ(time.nanoseconds, 0u);
    // A 128-byte inode has none.
    time = ExtInode(ByteView(inode.data(), 128)).ModificationTime();
    EXPECT_EQ(time.seconds, -0x80000000LL);
}

// --- Name arena -----------------------------------------------------------

// Every reference gives back its own name: names past the first chunk, a
// name longer than a chunk (alone in its own) and the names after it.
TEST(ExtNameArena, ReferencesResolveAcrossChunks)
{
    NameArena arena;
    std::vector<std::pair<NameArena::Ref, std::string>> kept;
    auto copy = [&](std::string name) {
        kept.emplace_back(arena.Copy(name.data(), name.size()), std::move(name));
        return kept.back().first;
    };
    // 300 names of 255 bytes overrun the first chunk of 64 KiB.
    for (int i = 0; i < 300; ++i)
        copy(std::string(255, static_cast<char>('a' + i % 26)) + std::to_string(i));
    EXPECT_EQ(kept.back().first >> NameArena::kOffsetBits, 1u);
    const NameArena::Ref longName = copy(std::string(3 << 20, 'L'));
    EXPECT_EQ(longName & ((1u << NameArena::kOffsetBits) - 1), 0u);
    EXPECT_EQ(copy("") >> NameArena::kOffsetBits, (longName >> NameArena::kOffsetBits) + 1);
    copy("after");
    for (const auto& [ref, name] : kept)
        EXPECT_EQ(std::string(arena.Text(ref)), name);
    EXPECT_EQ(arena.Text(NameArena::kNoName), nullptr);
}

// Once the chunks run out a name that needs a new one is refused, not
// given a reference that wraps onto an earlier name.
TEST(ExtNameArena, RefusesANameWhenTheChunksRunOut)
{
    NameArena arena(2);
    const std::string big(100 * 1024, 'x');
    const NameArena::Ref first = arena.Copy("first", 5);
    const NameArena::Ref second = arena.Copy(big.data(), big.size());
    EXPECT_EQ(arena.Copy(big.data(), big.size()), NameArena::kNoName);
    // A short name still fits in the last chunk.
    const NameArena::Ref small = arena.Copy("x", 1);
    EXPECT_STREQ(arena.Text(first), "first");
    EXPECT_STREQ(arena.Text(small), "x");
    EXPECT_EQ(std::string(arena.Text(second)), big);
}

} // namespace
