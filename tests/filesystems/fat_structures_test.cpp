// FAT structures built byte by byte: the rules that refuse a boot sector,
// directory walks over loops, cross-links, deep nesting and runaway
// chains, long names at their limits, and saves of broken chains.
#include "fat_crafted_volume.h"
#include "support/fixtures.h"
#include "support/printers.h"

#include "filesystems/fat/fat_directory_cluster.h"
#include "filesystems/fat/fat_names.h"
#include "imaging/app_shared_state.h"
#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

using namespace fat_test;

constexpr UINT32 kFat16Clusters = 4400;
constexpr UINT32 kFat32Clusters = 6000;

UINT32 clustersFor(FatWidth width) { return width == FatWidth::Fat16 ? kFat16Clusters : kFat32Clusters; }

FatFault faultOf(const std::vector<std::uint8_t>& volume, FatWidth width)
{
    return FatBootSector::Parse(ByteView(volume.data(), 512), width).fault;
}

TEST(FatBootSector, EachRuleRefusesByName)
{
    struct Case {
        const char* what;
        FatWidth width;
        std::function<void(CraftedFat&)> change;
        FatFault fault;
    };
    const Case cases[] = {
        {"FAT16 as made", FatWidth::Fat16, [](CraftedFat&) {}, FatFault::None},
        {"FAT32 as made", FatWidth::Fat32, [](CraftedFat&) {}, FatFault::None},
        {"any OEM name", FatWidth::Fat32, [](CraftedFat& v) { std::memcpy(&v.bytes[3], "BSD  4.4", 8); },
         FatFault::None},
        {"zero bytes per sector", FatWidth::Fat16, [](CraftedFat& v) { v.put16(0x0B, 0); }, FatFault::BytesPerSector},
        {"768 bytes per sector", FatWidth::Fat16, [](CraftedFat& v) { v.put16(0x0B, 768); }, FatFault::BytesPerSector},
        {"three sectors per cluster", FatWidth::Fat16, [](CraftedFat& v) { v.bytes[0x0D] = 3; },
         FatFault::SectorsPerCluster},
        {"no sectors per cluster", FatWidth::Fat32, [](CraftedFat& v) { v.bytes[0x0D] = 0; },
         FatFault::SectorsPerCluster},
        {"no reserved sectors", FatWidth::Fat16, [](CraftedFat& v) { v.put16(0x0E, 0); }, FatFault::ReservedSectors},
        {"no FAT", FatWidth::Fat32, [](CraftedFat& v) { v.bytes[0x10] = 0; }, FatFault::FatCount},
        {"no total sectors", FatWidth::Fat16, [](CraftedFat& v) { v.put32(0x20, 0); }, FatFault::TotalSectors},
        {"huge FAT", FatWidth::Fat16, [](CraftedFat& v) { v.put16(0x16, 0xFFFF); }, FatFault::LayoutBeyondVolume},
        {"huge FAT32 FAT", FatWidth::Fat32, [](CraftedFat& v) { v.put32(0x24, 0x7FFFFFFF); },
         FatFault::LayoutBeyondVolume},
        {"FAT smaller than its clusters", FatWidth::Fat16, [](CraftedFat& v) { v.put16(0x16, 2); },
         FatFault::FatTooSmall},
        {"root entries over 0x8000", FatWidth::Fat16, [](CraftedFat& v) { v.put16(0x11, 0x8001); },
         FatFault::TooFewClusters},
        {"a 12-bit cluster count", FatWidth::Fat16, [](CraftedFat& v) { v.put32(0x20, 1u + v.bytes[0x16] + 4 + 4000); },
         FatFault::TooFewClusters},
        {"FAT16 sector read as FAT32", FatWidth::Fat32, [](CraftedFat& v) { v.put16(0x16, 24); },
         FatFault::OtherWidth},
        {"FAT32 sector read as FAT16", FatWidth::Fat16, [](CraftedFat& v) { v.put16(0x16, 0); },
         FatFault::OtherWidth},
        {"root cluster 1", FatWidth::Fat32, [](CraftedFat& v) { v.put32(0x2C, 1); }, FatFault::RootCluster},
        {"root cluster past the volume", FatWidth::Fat32, [](CraftedFat& v) { v.put32(0x2C, kFat32Clusters + 2); },
         FatFault::RootCluster},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CraftedFat volume(c.width, clustersFor(c.width));
        c.change(volume);
        EXPECT_EQ(faultOf(volume.bytes, c.width), c.fault);
        // A refused volume yields no records; an accepted one parses.
        CraftedParse parse(volume.bytes, c.width);
        EXPECT_EQ(parse.accepted, c.fault == FatFault::None);
        if (!parse.accepted) {
            EXPECT_TRUE(parse.parser->entries.empty());
        }
    }
}

TEST(FatBootSector, RealVolumesOfTheOtherKindAreRefused)
{
    ASSERT_FALSE(fixtures::Ensure("fat_images.sh").empty());
    const MappedFile fat12(fixtures::Path("fat12-volume.raw"));
    const MappedFile fat32(fixtures::Path("fat32-volume.raw"));
    const MappedFile fat16(fixtures::Path("fat16-volume.raw"));
    EXPECT_EQ(FatBootSector::Parse(ByteView(fat12.data(), 512), FatWidth::Fat16).fault, FatFault::TooFewClusters);
    EXPECT_EQ(FatBootSector::Parse(ByteView(fat32.data(), 512), FatWidth::Fat16).fault, FatFault::OtherWidth);
    EXPECT_EQ(FatBootSector::Parse(ByteView(fat16.data(), 512), FatWidth::Fat32).fault, FatFault::OtherWidth);
}

class FatWalkTest : public ::testing::TestWithParam<FatWidth> {
protected:
    FatWidth width() const { return GetParam(); }
    CraftedFat volume{GetParam(), clustersFor(GetParam())};
    SlotWriter root = SlotWriter::Root(volume, GetParam());
};

TEST_P(FatWalkTest, DirectoriesThatLoopOrCrossLinkAreWalkedOnce)
{
    // A: clusters 10 → 11 → 10 (a loop); B inside A names A's own cluster.
    root.Short("A", 0x10, 10);
    root.Short("ROOTFILETXT", 0x20, 0, 0);
    volume.Link(10, 11);
    volume.Link(11, 10);
    SlotWriter a = SlotWriter::Directory(volume, {10, 11});
    a.Dots(10, 0);
    a.Short("B", 0x10, 10);
    a.Short("INAFIRSTTXT", 0x20);
    a.Skip(16 - 4);
    a.Short("INASECONTXT", 0x20);
    // D in A's second cluster names the root's cluster (FAT32) or a
    // cluster past the volume.
    a.Short("D", 0x10, width() == FatWidth::Fat32 ? 2 : kFat16Clusters + 5);
    CraftedParse parse(volume.bytes, width());
    ASSERT_TRUE(parse.accepted);
    std::vector<std::wstring> paths = parse.Paths();
    std::sort(paths.begin(), paths.end());
    const std::vector<std::wstring> expected = {
        L"A",
        L"A/B",
        L"A/D",
        L"A/INAFIRST.TXT",
        L"A/INASECON.TXT",
        L"ROOTFILE.TXT",
    };
    EXPECT_EQ(paths, expected);
}

TEST_P(FatWalkTest, DeepNestingIsWalkedWithoutRecursion)
{
    // 3000 directories, each in the one before.
    const UINT32 depth = 3000;
    root.Short("D0", 0x10, 10);
    for (UINT32 i = 0; i < depth; ++i) {
        SlotWriter d = SlotWriter::Directory(volume, {10 + i});
        volume.Link(10 + i, volume.End());
        d.Dots(10 + i, i == 0 ? 0 : 9 + i);
        if (i + 1 < depth)
            d.Short("D" + std::to_string(i + 1), 0x10, 11 + i);
        else
            d.Short("LEAF    TXT", 0x20);
    }
    CraftedParse parse(volume.bytes, width());
    ASSERT_TRUE(parse.accepted);
    ASSERT_EQ(parse.parser->entries.size(), depth + 2u);
    const FatEntry& leaf = parse.parser->entries.back();
    EXPECT_EQ(leaf.name, CString(L"LEAF.TXT"));
    EXPECT_EQ(parse.parser->entries[leaf.parent].name, CString(L"D2999"));
}

TEST_P(FatWalkTest, ADirectoryStopsAt65536Slots)
{
    // A directory chain of 4200 clusters (2.1 MB, 67,200 slots) of files.
    root.Short("BIG", 0x10, 10);
    std::vector<UINT32> chain;
    for (UINT32 c = 10; c < 10 + 4200; ++c)
        chain.push_back(c);
    volume.Chain(chain);
    SlotWriter big = SlotWriter::Directory(volume, chain);
    big.Dots(10, 0);
    for (UINT32 i = 2; i < 4200 * 16; ++i)
        big.Short("F" + std::to_string(i), 0x20);
    CraftedParse parse(volume.bytes, width());
    ASSERT_TRUE(parse.accepted);
    // DUMMY ENTRY, BIG, and the files of the first 65,536 slots.
    EXPECT_EQ(parse.parser->entries.size(), 2u + 65536 - 2);
}

TEST_P(FatWalkTest, EmptySlotsEndAFat32ClusterOnly)
{
    root.Short("DIR", 0x10, 10);
    volume.Chain({10, 11});
    SlotWriter dir = SlotWriter::Directory(volume, {10, 11});
    dir.Dots(10, 0);
    dir.Short("FIRST   TXT", 0x20);
    dir.Skip(1);
    dir.Short("AFTERGAPTXT", 0x20);
    dir.Skip(16 - 5);
    dir.Short("NEXTCLUSTXT", 0x20);
    CraftedParse parse(volume.bytes, width());
    ASSERT_TRUE(parse.accepted);
    std::vector<std::wstring> paths = parse.Paths();
    const bool afterGap = std::count(paths.begin(), paths.end(), L"DIR/AFTERGAP.TXT") == 1;
    EXPECT_EQ(afterGap, width() == FatWidth::Fat16);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), L"DIR/NEXTCLUS.TXT"), 1);
}

TEST_P(FatWalkTest, LongNamesJoinWholeAcrossClustersAndSurrogates)
{
    // 20 parts (255 characters) in the root; a name whose parts straddle
    // the end of a directory's first cluster; a surrogate pair split
    // between two parts; 22 parts, of which the 21st is passed over and
    // the 22nd starts a name of its own.
    const std::u16string longest(255, u'x');
    root.Long(longest);
    root.Short("XXXXXX~1   ", 0x20);
    root.Short("SUB", 0x10, 10);
    volume.Chain({10, 11, 12});
    SlotWriter sub = SlotWriter::Directory(volume, {10, 11, 12});
    sub.Dots(10, 0);
    for (int i = 0; i < 12; ++i)
        sub.Short("PAD" + std::to_string(i), 0x20);
    const std::u16string straddling = u"a name whose parts straddle two clusters.txt";
    sub.Long(straddling);
    sub.Short("ANAMEW~1TXT", 0x20);
    std::u16string surrogate(12, u'p');
    surrogate += u"\U0001F600 after";
    sub.Long(surrogate);
    sub.Short("PPPPPP~1   ", 0x20);
    std::u16string tooLong;
    for (int i = 0; i < 22 * 13; ++i)
        tooLong += static_cast<char16_t>(u'a' + i / 13);
    sub.Long(tooLong);
    sub.Short("TOOLONG    ", 0x20);
    CraftedParse parse(volume.bytes, width());
    ASSERT_TRUE(parse.accepted);
    const auto& e = parse.parser->entries;
    auto named = [&](const std::wstring& name) {
        return std::find_if(e.begin(), e.end(), [&](const FatEntry& x) { return x.name.str() == name; }) != e.end();
    };
    EXPECT_TRUE(named(std::wstring(255, L'x')));
    EXPECT_TRUE(named(L"a name whose parts straddle two clusters.txt"));
    EXPECT_TRUE(named(std::wstring(12, L'p') + L"\U0001F600 after"));
    // The 22nd slot of the run (the name's first part) starts a name of
    // its own.
    EXPECT_TRUE(named(std::wstring(13, L'a')));
    EXPECT_FALSE(named(tooLong.size() > 0 ? std::wstring(tooLong.begin(), tooLong.end()) : L""));
}

TEST_P(FatWalkTest, ADeletedLongNameMarksItsRecordDeleted)
{
    root.Long(u"report for the year.doc");
    // The run's first slot deleted; the short slot itself untouched.
    volume.bytes[volume.RootOffset()] = 0xE5;
    root.Short("REPORT~1DOC", 0x20);
    root.Short("KEPT    TXT", 0x20)[0] = 0xE5;
    CraftedParse parse(volume.bytes, width());
    ASSERT_TRUE(parse.accepted);
    const auto& e = parse.parser->entries;
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[1].name, CString(L"report for the year.doc"));
    EXPECT_EQ(e[1].deleted, 1);
    EXPECT_EQ(e[2].name, CString(L"\xFFE5" L"EPT.TXT"));
    EXPECT_EQ(e[2].deleted, 1);
}

TEST_P(FatWalkTest, TwoRootSlotsOfOneDirectoryMakeOneRecord)
{
    root.Short("FIRST", 0x10, 10);
    root.Short("SECOND", 0x10, 10)[0] = 0xE5;
    volume.Link(10, volume.End());
    SlotWriter dir = SlotWriter::Directory(volume, {10});
    dir.Dots(10, 0);
    dir.Short("INSIDE  TXT", 0x20);
    CraftedParse parse(volume.bytes, width());
    ASSERT_TRUE(parse.accepted);
    std::vector<std::wstring> paths = parse.Paths();
    std::sort(paths.begin(), paths.end());
    const std::vector<std::wstring> expected = {L"\xFFE5" L"ECOND", L"\xFFE5" L"ECOND/INSIDE.TXT"};
    EXPECT_EQ(paths, expected);
    EXPECT_EQ(parse.parser->entries[1].deleted, 1);
}

TEST_P(FatWalkTest, SavesOfBrokenChainsEndAndSayTheyAreNotWhole)
{
    // Each file's data: cluster c filled with the byte c.
    for (UINT32 c = 10; c < 40; ++c)
        std::memset(volume.bytes.data() + volume.ClusterOffset(c), static_cast<int>(c), 512);
    root.Short("LOOP    BIN", 0x20, 10, 2048);
    volume.Link(10, 11);
    volume.Link(11, 10);
    root.Short("PAST    BIN", 0x20, 12, 2048);
    volume.Link(12, clustersFor(width()) + 2);
    root.Short("WHOLE   BIN", 0x20, 13, 1000);
    volume.Chain({13, 20});
    root.Short("EMPTY   BIN", 0x20, 0, 0);
    root.Short("BADSTARTBIN", 0x20, 1, 100);
    // Deleted, its chain freed: its data is the free clusters after 30.
    root.Short("FREED   BIN", 0x20, 30, 1500)[0] = 0xE5;
    volume.Link(31, volume.End());
    // Deleted, its first cluster taken by another chain: that chain.
    root.Short("RETAKEN BIN", 0x20, 35, 1024)[0] = 0xE5;
    volume.Chain({35, 37});
    CraftedParse parse(volume.bytes, width());
    ASSERT_TRUE(parse.accepted);
    fixtures::TempDir out("fat-broken");
    struct Case {
        UINT32 index;
        bool whole;
        std::vector<std::uint8_t> bytes;
    };
    auto fill = [](std::initializer_list<std::pair<int, std::size_t>> pieces) {
        std::vector<std::uint8_t> bytes;
        for (auto [value, count] : pieces)
            bytes.insert(bytes.end(), count, static_cast<std::uint8_t>(value));
        return bytes;
    };
    const Case cases[] = {
        {1, false, fill({{10, 512}, {11, 512}})},
        {2, false, fill({{12, 512}})},
        {3, true, fill({{13, 512}, {20, 488}})},
        {4, true, {}},
        {5, false, {}},
        {6, true, fill({{30, 512}, {32, 512}, {33, 476}})},
        {7, true, fill({{35, 512}, {37, 512}})},
    };
    for (const Case& c : cases) {
        const FatEntry& entry = parse.parser->entries[c.index];
        SCOPED_TRACE(WideToUtf8(entry.name.str()));
        const std::string target = out / std::to_string(c.index);
        EXPECT_EQ(parse.parser->SaveFile(CString(Utf8ToWide(target)), entry), c.whole);
        EXPECT_EQ(fixtures::ReadFileBytes(target), c.bytes);
    }
}

// An image copied only in part: the boot sector claims clusters the image
// no longer holds. What lies before the cut is listed and saved as it
// stands; a directory past it adds nothing; a file running past it is
// saved as far as the image goes and said not to be whole.
TEST_P(FatWalkTest, AnImageCutShortListsAndSavesWhatItHolds)
{
    for (UINT32 c = 10; c < 40; ++c)
        std::memset(volume.bytes.data() + volume.ClusterOffset(c), static_cast<int>(c), 512);
    root.Short("BEFORE  BIN", 0x20, 10, 1024);
    volume.Chain({10, 11});
    root.Short("ACROSS  BIN", 0x20, 20, 2048);
    volume.Chain({20, 21, 22, 23});
    root.Short("DIRPAST", 0x10, 30);
    volume.Chain({30});
    SlotWriter past = SlotWriter::Directory(volume, {30});
    past.Dots(30, 0);
    past.Short("LOST    TXT", 0x20);
    // The image ends after cluster 21.
    volume.bytes.resize(volume.ClusterOffset(22));
    CraftedParse parse(volume.bytes, width());
    ASSERT_TRUE(parse.accepted);
    const std::vector<std::wstring> expected = {L"BEFORE.BIN", L"ACROSS.BIN", L"DIRPAST"};
    EXPECT_EQ(parse.Paths(), expected);

    fixtures::TempDir out("fat-cut");
    const struct {
        UINT32 index;
        bool whole;
        std::vector<std::uint8_t> firstBytes;
    } cases[] = {
        {1, true, std::vector<std::uint8_t>(512, 10)},
        {2, false, std::vector<std::uint8_t>(512, 20)},
    };
    for (const auto& c : cases) {
        const FatEntry& entry = parse.parser->entries[c.index];
        SCOPED_TRACE(WideToUtf8(entry.name.str()));
        const std::string target = out / std::to_string(c.index);
        EXPECT_EQ(parse.parser->SaveFile(CString(Utf8ToWide(target)), entry), c.whole);
        const std::vector<std::uint8_t> saved = fixtures::ReadFileBytes(target);
        ASSERT_GE(saved.size(), c.firstBytes.size());
        EXPECT_TRUE(std::equal(c.firstBytes.begin(), c.firstBytes.end(), saved.begin()));
        if (!c.whole) {
            // The stored clusters as they stand; nothing past the cut
            // passes for the file's data.
            ASSERT_GE(saved.size(), 1024u);
            EXPECT_TRUE(std::all_of(saved.begin() + 512, saved.begin() + 1024, [](std::uint8_t b) { return b == 21; }));
            EXPECT_TRUE(std::all_of(saved.begin() + 1024, saved.end(), [](std::uint8_t b) { return b == 0; }));
        }
    }
}

// A folder D of 33 files in three clusters, 10, 11 and a third, whose
// chain after 11 is broken in each way a table breaks: its entries are
// listed as far as they can be read, and D is said not to be listed whole
// unless its end was reached: an empty slot, or clusters read on after
// the break (those that follow its last one by number, while each holds
// nothing but entries) that end with one.
TEST_P(FatWalkTest, AFolderWhoseChainBreaksIsReadOnOrReported)
{
    const UINT32 clusters = clustersFor(width());
    const UINT32 bad = width() == FatWidth::Fat16 ? 0xFFF7 : 0x0FFFFFF7;
    constexpr UINT32 kData = 12;
    constexpr UINT32 kOther = 30;
    constexpr UINT32 kFree = 0;
    struct Case {
        const char* what;
        UINT32 files;
        // D's third cluster: right after 11 (kData then holds D's end),
        // or 20 with a file's data in kData.
        bool contiguous;
        // What 11 links to in place of the third cluster, if anything else.
        std::optional<UINT32> link;
        bool formatted;
        bool deleted;
        UINT32 firstCluster;
        UINT32 listed;
        bool cut;
    };
    const Case cases[] = {
        {"chain whole", 33, false, {}, false, false, 10, 33, false},
        {"free link", 33, false, kFree, false, false, 10, 30, true},
        {"bad link", 33, false, bad, false, false, 10, 30, true},
        {"link past the volume", 33, false, clusters + 10, false, false, 10, 30, true},
        {"link back to the first cluster", 33, false, 10, false, false, 10, 30, true},
        {"link into another folder walked first", 33, false, kOther, false, false, 10, 30, true},
        {"free link after the end slot", 20, false, kFree, false, false, 10, 20, false},
        {"free link, the rest next by number", 33, true, kFree, false, false, 10, 33, false},
        {"loop, the rest next by number", 33, true, 10, false, false, 10, 33, false},
        // Its first cluster alone: nothing tells where the rest lay.
        {"deleted folder, its chain freed", 33, false, {}, false, true, 10, 14, false},
        {"formatted, the rest next by number", 33, true, {}, true, false, 10, 33, false},
        {"formatted, the rest elsewhere", 33, false, {}, true, false, 10, 30, true},
        {"first cluster no directory", 33, false, {}, false, false, kData, 0, true},
        {"first cluster past the volume", 33, false, {}, false, false, clusters + 5, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CraftedFat v(width(), clusters);
        SlotWriter r = SlotWriter::Root(v, width());
        // E, another folder, comes first in the root and is walked first.
        r.Short("E", 0x10, kOther);
        v.Chain({kOther});
        SlotWriter e = SlotWriter::Directory(v, {kOther});
        e.Dots(kOther, 0);
        e.Short("INE     TXT", 0x20);
        const UINT32 third = c.contiguous ? kData : 20;
        if (!c.contiguous) {
            r.Short("DATA    BIN", 0x20, kData, 512);
            v.Chain({kData});
            std::memset(v.bytes.data() + v.ClusterOffset(kData), 'x', 512);
        }
        std::uint8_t* slot = r.Short("D", 0x10, c.firstCluster);
        SlotWriter d = SlotWriter::Directory(v, {10, 11, third});
        d.Dots(10, 0);
        for (UINT32 i = 0; i < c.files; ++i)
            d.Short("F" + std::to_string(i) + "     TXT", 0x20);
        v.Chain({10, 11, third});
        if (c.link)
            v.Link(11, *c.link);
        if (c.deleted) {
            slot[0] = 0xE5;
            for (UINT32 cluster : {10u, 11u, third})
                v.Link(cluster, 0);
        }
        AppState().g_driveFormatted = c.formatted ? 1 : 0;
        CraftedParse parse(v.bytes, width());
        AppState().g_driveFormatted = 0;
        ASSERT_TRUE(parse.accepted);
        const auto& entries = parse.parser->entries;
        const auto folder = std::find_if(entries.begin() + 1, entries.end(), [&](const FatEntry& x) {
            return x.FirstCluster() == c.firstCluster && IsFatDirectoryAttribute(x.attr);
        });
        ASSERT_NE(folder, entries.end());
        const auto listed = std::count_if(entries.begin(), entries.end(),
                                          [&](const FatEntry& x) { return x.parent == folder->self; });
        EXPECT_EQ(static_cast<UINT32>(listed), c.listed);
        EXPECT_EQ(folder->cut, c.cut);
        // E keeps its own cluster, and is whole.
        const auto other = std::find_if(entries.begin(), entries.end(),
                                        [](const FatEntry& x) { return x.name == CString(L"E"); });
        ASSERT_NE(other, entries.end());
        EXPECT_FALSE(other->cut);
        const auto inOther = [&](const FatEntry& x) { return x.parent == other->self; };
        EXPECT_EQ(std::count_if(entries.begin(), entries.end(), inOther), 1);
        EXPECT_TRUE(parse.parser->RootListedWhole());
    }
}

// D's chain breaks after its full cluster 10; cluster 11, next by number,
// is the second cluster of G (walked after D), full of plausible slots. D
// does not take it: a chain leads there, so it is G's.
TEST_P(FatWalkTest, ReadingOnNeverTakesAClusterAChainLeadsTo)
{
    CraftedFat v(width(), clustersFor(width()));
    SlotWriter r = SlotWriter::Root(v, width());
    r.Short("D", 0x10, 10);
    r.Short("G", 0x10, 40);
    SlotWriter d = SlotWriter::Directory(v, {10});
    d.Dots(10, 0);
    for (int i = 0; i < 14; ++i)
        d.Short("D" + std::to_string(i) + "      TXT", 0x20);
    v.Link(10, 0);
    SlotWriter g = SlotWriter::Directory(v, {40, 11});
    g.Dots(40, 0);
    for (int i = 0; i < 17; ++i)
        g.Short("G" + std::to_string(i) + "      TXT", 0x20);
    v.Chain({40, 11});
    CraftedParse parse(v.bytes, width());
    ASSERT_TRUE(parse.accepted);
    const auto& entries = parse.parser->entries;
    ASSERT_GE(entries.size(), 3u);
    const auto childrenOf = [&](UINT32 self) {
        return std::count_if(entries.begin(), entries.end(), [&](const FatEntry& x) { return x.parent == self; });
    };
    EXPECT_EQ(entries[1].name, CString(L"D"));
    EXPECT_EQ(childrenOf(1), 14);
    EXPECT_TRUE(entries[1].cut);
    const auto folderG =
        std::find_if(entries.begin(), entries.end(), [](const FatEntry& x) { return x.name == CString(L"G"); });
    ASSERT_NE(folderG, entries.end());
    EXPECT_EQ(childrenOf(folderG->self), 17);
    EXPECT_FALSE(folderG->cut);
}

INSTANTIATE_TEST_SUITE_P(Widths, FatWalkTest, ::testing::Values(FatWidth::Fat16, FatWidth::Fat32),
                         [](const ::testing::TestParamInfo<FatWidth>& width) {
                             return width.param == FatWidth::Fat16 ? std::string("Fat16") : std::string("Fat32");
                         });

// What counts as the rest of a directory when a cluster is read on past
// a broken chain: a cluster of plausible slots goes on, one with its end
// slot ends it; a first cluster of a directory, zeros, and any slot no
// system writes are not a directory's.
TEST(FatDirectoryCluster, OnlyPlausibleSlotsGoOnWithADirectory)
{
    constexpr UINT32 kClusters = 100;
    // A cluster of 16 file slots (F0 .. F15) changed by `change`.
    auto cluster = [](const std::function<void(std::vector<std::uint8_t>&)>& change) {
        std::vector<std::uint8_t> bytes(512, 0);
        for (std::size_t i = 0; i < 16; ++i) {
            std::uint8_t* slot = bytes.data() + 32 * i;
            std::string name = "F" + std::to_string(i);
            name.resize(8, ' ');
            name += "TXT";
            std::memcpy(slot, name.data(), 11);
            slot[11] = 0x20;
            slot[26] = 5;
        }
        change(bytes);
        return bytes;
    };
    const struct {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> change;
        DirectoryContinuation kind;
    } cases[] = {
        {"file slots", [](auto&) {}, DirectoryContinuation::GoesOn},
        {"slots, then the end", [](auto& b) { std::fill(b.begin() + 32 * 5, b.end(), 0); },
         DirectoryContinuation::Ends},
        {"deleted slots and a long name",
         [](auto& b) {
             b[0] = 0xE5;
             b[32] = 0x41;
             b[32 + 11] = 0x0F;
             b[32 + 12] = 0;
             b[32 + 26] = 0;
             b[32 + 27] = 0;
         },
         DirectoryContinuation::GoesOn},
        {"a folder", [](auto& b) { b[11] = 0x10; }, DirectoryContinuation::GoesOn},
        {"zeros", [](auto& b) { std::fill(b.begin(), b.end(), 0); }, DirectoryContinuation::None},
        {"a directory's first cluster", [](auto& b) { std::memcpy(b.data(), ".          ", 11); },
         DirectoryContinuation::None},
        {"a slot after the end", [](auto& b) { std::fill(b.begin() + 32 * 5, b.begin() + 32 * 6, 0); },
         DirectoryContinuation::None},
        {"a reserved attribute bit", [](auto& b) { b[32 * 3 + 11] = 0x60; }, DirectoryContinuation::None},
        {"more than the case bits in byte 12", [](auto& b) { b[32 * 3 + 12] = 0x20; }, DirectoryContinuation::None},
        {"a control character in a name", [](auto& b) { b[32 * 3 + 4] = 0x07; }, DirectoryContinuation::None},
        {"a cluster past the volume", [](auto& b) { b[32 * 3 + 26] = kClusters + 2; }, DirectoryContinuation::None},
        {"a folder with a size",
         [](auto& b) {
             b[32 * 3 + 11] = 0x10;
             b[32 * 3 + 28] = 1;
         },
         DirectoryContinuation::None},
        {"a long-name part of type 1",
         [](auto& b) {
             b[32 * 3] = 1;
             b[32 * 3 + 11] = 0x0F;
             b[32 * 3 + 12] = 1;
             b[32 * 3 + 26] = 0;
         },
         DirectoryContinuation::None},
        {"a long-name part numbered 21",
         [](auto& b) {
             b[32 * 3] = 21;
             b[32 * 3 + 11] = 0x0F;
             b[32 * 3 + 26] = 0;
         },
         DirectoryContinuation::None},
        {"text", [](auto& b) { std::fill(b.begin(), b.end(), 'a'); }, DirectoryContinuation::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> bytes = cluster(c.change);
        EXPECT_EQ(ClassifyContinuation(ByteView(bytes.data(), bytes.size()), kClusters), c.kind);
    }
}

TEST(FatNames, ShortNamesAreTidiedByWidth)
{
    struct Case {
        const wchar_t* slot;
        const wchar_t* fat16;
        const wchar_t* fat32;
    };
    const Case cases[] = {
        {L"README  TXT", L"README.TXT", L"README.TXT"},
        {L"REPORT  DOC", L"REPORT.DOC", L"REPORT.DOC"},
        {L"MAKEFILE   ", L"MAKEFILE.   ", L"MAKEFILE"},
        // An extension shorter than three characters.
        {L"A       B  ", L"A.B  ", L"A.B"},
        {L"NOTES   MD ", L"NOTES.MD ", L"NOTES.MD"},
        {L"\xFFE5ONE    TXT", L"\xFFE5ONE.TXT", L"\xFFE5ONE.TXT"},
        {L"AB", L"AB", L"AB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeShortNameText(c.slot, false), CString(c.fat16));
        EXPECT_EQ(MakeShortNameText(c.slot, true), CString(c.fat32));
    }
    std::uint8_t slot[32] = {};
    std::memcpy(slot, "\xE5\x80\xE9OLD  TXT", 11);
    EXPECT_EQ(DecodeShortName(ByteView(slot, 32)), CString(L"\xFFE5\x20AC\x00E9OLD  TXT"));
}

} // namespace
