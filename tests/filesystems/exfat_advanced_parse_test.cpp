// The advanced exFAT parse: the allocation-table and cluster-heap
// candidates, the entry-set tests of the scan, and a volume formatted over
// again by mkfs.exfat, whose old files the advanced parse recovers byte for
// byte (sleuthkit on the volume before the format is the oracle).
#include "exfat_test_volume.h"
#include "fat_test_volume.h"
#include "sleuthkit_oracle.h"
#include "support/fixtures.h"
#include "support/memory_disk_reader.h"

#include "filesystems/exfat/fat64_class.h"
#include "filesystems/exfat/scanned_entry_set.h"
#include "imaging/app_shared_state.h"
#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <set>

namespace {

// A set as the scan wants it: a file entry of `attributes`, a stream
// extension whose name is `nameLength` characters long, and `names` name
// entries.
std::vector<BYTE> EntrySet(UINT16 attributes, BYTE nameLength, std::size_t names)
{
    std::vector<BYTE> set((2 + names) * 32, 0);
    set[0] = 0x85;
    set[1] = static_cast<BYTE>(1 + names);
    set[4] = static_cast<BYTE>(attributes);
    set[5] = static_cast<BYTE>(attributes >> 8);
    set[32] = 0xC0;
    set[33] = 0x01;
    set[35] = nameLength;
    set[32 + 20] = 7;
    for (std::size_t n = 0; n < names; ++n) {
        set[(2 + n) * 32] = 0xC1;
        set[(2 + n) * 32 + 2] = 'a';
    }
    return set;
}

std::size_t SetEnd(const std::vector<BYTE>& bytes) { return ScannedEntrySetEnd(ByteView(bytes.data(), bytes.size()), 0); }

TEST(ExFatScannedSetTest, KindsAndRefusals)
{
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        std::size_t end;
    };
    std::vector<Case> cases = {
        {"file", EntrySet(0x20, 5, 1), 3},
        {"folder", EntrySet(0x10, 5, 1), 3},
        {"name of 20 in two entries", EntrySet(0x20, 20, 2), 4},
        {"name of 20 in one entry", EntrySet(0x20, 20, 1), 0},
        {"archive and read-only", EntrySet(0x21, 5, 1), 0},
        {"0x14", EntrySet(0x14, 5, 1), 0},
        {"empty name", EntrySet(0x20, 0, 1), 0},
    };
    Case deleted{"deleted set", EntrySet(0x20, 5, 1), 3};
    deleted.bytes[0] = 0x05;
    deleted.bytes[32] = 0x40;
    deleted.bytes[64] = 0x41;
    cases.push_back(deleted);
    Case flags{"general flags 0", EntrySet(0x20, 5, 1), 0};
    flags.bytes[33] = 0;
    cases.push_back(flags);
    Case reserved{"file entry's reserved byte set", EntrySet(0x20, 5, 1), 0};
    reserved.bytes[30] = 1;
    cases.push_back(reserved);
    Case noStream{"no stream extension", EntrySet(0x20, 5, 1), 0};
    noStream.bytes[32] = 0xC1;
    cases.push_back(noStream);
    Case cut{"set cut by the end of what was read", EntrySet(0x20, 5, 1), 0};
    cut.bytes.resize(64);
    cases.push_back(cut);
    for (const Case& c : cases)
        EXPECT_EQ(SetEnd(c.bytes), c.end) << c.what;
}

TEST(ExFatCandidateTest, TableAndHeapSignatures)
{
    const std::array<BYTE, 8> table{0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const std::array<BYTE, 8> heap{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const std::array<BYTE, 8> fat32{0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F};
    EXPECT_TRUE(IsExFatTableCandidate(ByteView(table.data(), 8)));
    EXPECT_FALSE(IsExFatTableCandidate(ByteView(heap.data(), 8)));
    EXPECT_FALSE(IsExFatTableCandidate(ByteView(fat32.data(), 8)));
    EXPECT_TRUE(IsHeapCandidate(ByteView(heap.data(), 8)));
    EXPECT_FALSE(IsHeapCandidate(ByteView(table.data(), 8)));
}

// A 25 MiB volume: tables at 1 MiB and past 21 MiB (in the search's third
// chunk), five heap-looking sectors from 2 MiB on; its parser ready to
// search it.
struct CandidateSearch {
    std::vector<std::uint8_t> volume = [] {
        std::vector<std::uint8_t> bytes(25u << 20, 0);
        const BYTE table[] = {0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        std::memcpy(&bytes[1u << 20], table, 8);
        std::memcpy(&bytes[(21u << 20) + 512], table, 8);
        for (std::size_t k = 0; k < 5; ++k)
            std::memset(&bytes[(2u << 20) + k * 4096], 0xFF, 8);
        return bytes;
    }();
    MemoryDiskReader reader{volume};
    Fat64Class parser;

    CandidateSearch()
    {
        reader.Open(CString(L""));
        parser.InitVolume(&reader);
        parser.volumeBytes = static_cast<INT64>(volume.size());
    }
};

// Stop during the table search: it ends with the chunk it read, and the
// heap search after it reads nothing.
TEST(ExFatCandidateTest, StopEndsBothSearches)
{
    CandidateSearch search;
    Fat64Class& parser = search.parser;
    parser.stopRequested = 1;
    EXPECT_EQ(parser.FindFatCandidates(3), (std::vector<UINT64>{1u << 20}));
    EXPECT_TRUE(parser.FindHeapCandidates(3).empty());
}

TEST(ExFatCandidateTest, SearchesStopAtTheirMaximum)
{
    CandidateSearch search;
    Fat64Class& parser = search.parser;
    EXPECT_EQ(parser.FindFatCandidates(3), (std::vector<UINT64>{1u << 20, (21u << 20) + 512}));
    // One more heap candidate than table candidates.
    const std::vector<UINT64> heaps = parser.FindHeapCandidates(3);
    ASSERT_EQ(heaps.size(), 4u);
    EXPECT_EQ(heaps[3], (2u << 20) + 3 * 4096);
    // Without a boot sector nothing stands in for the first; with one, its
    // heap offset does, also when the search found none.
    EXPECT_EQ(parser.OfferedHeapCandidates(false), heaps);
    parser.heapOffset = 0x8000;
    EXPECT_EQ(parser.OfferedHeapCandidates(true)[0], 0x8000u);
    Fat64Class none;
    none.heapOffset = 0x8000;
    EXPECT_EQ(none.OfferedHeapCandidates(true), (std::vector<UINT64>{0x8000}));
}

// A volume of 1 MiB for the rebuild: 512-byte clusters, the table at
// 0x1000, the heap at 0x10000.
struct AdvancedExFat {
    static constexpr std::size_t kTable = 0x1000;
    static constexpr std::size_t kHeap = 0x10000;
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(1u << 20, 0);

    AdvancedExFat()
    {
        const BYTE table[] = {0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        std::memcpy(&bytes[kTable], table, 8);
    }
    static std::size_t cluster(UINT32 c) { return kHeap + (c - 2) * std::size_t{512}; }
    // A set named `name` (ASCII) at `at`, its data in `first`, one cluster
    // long and contiguous.
    void set(std::size_t at, const std::string& name, UINT16 attributes, UINT32 first)
    {
        const std::size_t names = (name.size() + 14) / 15;
        std::vector<BYTE> bytesOfSet = EntrySet(attributes, static_cast<BYTE>(name.size()), names);
        bytesOfSet[33] = 0x03;
        std::memcpy(&bytesOfSet[32 + 20], &first, 4);
        bytesOfSet[32 + 8] = 0x00;
        bytesOfSet[32 + 9] = 0x02; // 512 bytes
        for (std::size_t i = 0; i < name.size(); ++i) {
            bytesOfSet[(2 + i / 15) * 32 + 2 + (i % 15) * 2] = static_cast<BYTE>(name[i]);
            bytesOfSet[(2 + i / 15) * 32 + 3 + (i % 15) * 2] = 0;
        }
        std::memcpy(&bytes[at], bytesOfSet.data(), bytesOfSet.size());
    }
};

TEST(ExFatAdvancedRebuildTest, RootRangeOrphansAndAFolderThatNamesItself)
{
    AdvancedExFat volume;
    // The label opens the root's cluster 2; one file follows it there.
    volume.bytes[AdvancedExFat::cluster(2)] = 0x83;
    volume.set(AdvancedExFat::cluster(2) + 32, "root.txt", 0x20, 20);
    volume.set(AdvancedExFat::cluster(2) + 128, "top", 0x10, 5);
    // Folder 5 holds a folder naming folder 5 again and a file.
    volume.set(AdvancedExFat::cluster(5), "self", 0x10, 5);
    volume.set(AdvancedExFat::cluster(5) + 96, "inner.txt", 0x20, 21);
    // Reached by no folder.
    volume.set(AdvancedExFat::cluster(9), "lost.txt", 0x20, 22);

    MemoryDiskReader reader(volume.bytes);
    reader.Open(CString(L""));
    Fat64Class parser;
    parser.reader = &reader;
    parser.volume.sizeText = L"1";
    parser.ParseAdvanced(AdvancedExFat::kTable, AdvancedExFat::kHeap, 0);

    std::map<std::string, std::vector<const ExFatEntry*>> byName;
    for (const ExFatEntry& entry : parser.entries)
        byName[WideToUtf8(entry.name.str())].push_back(&entry);
    for (const char* name : {"root.txt", "top", "self", "inner.txt", "lost.txt"})
        ASSERT_EQ(byName[name].size(), 1u) << name;
    EXPECT_EQ(byName["root.txt"][0]->parent, Fat64Class::kRootRecord);
    EXPECT_EQ(byName["top"][0]->parent, Fat64Class::kRootRecord);
    EXPECT_EQ(byName["self"][0]->parent, byName["top"][0]->self);
    EXPECT_EQ(byName["inner.txt"][0]->parent, byName["top"][0]->self);
    EXPECT_EQ(byName["lost.txt"][0]->parent, Fat64Class::kOrphanRecord);
    // The orphans' folder is a folder even though the first set is a file.
    EXPECT_TRUE(IsExFatDirectory(parser.entries[Fat64Class::kOrphanRecord].attributes));
}

TEST(ExFatAdvancedRebuildTest, AParseRunAgainScansAfresh)
{
    AdvancedExFat volume;
    volume.bytes[AdvancedExFat::cluster(2)] = 0x83;
    volume.set(AdvancedExFat::cluster(2) + 32, "root.txt", 0x20, 20);
    volume.set(AdvancedExFat::cluster(9), "lost.txt", 0x20, 22);
    MemoryDiskReader reader(volume.bytes);
    reader.Open(CString(L""));
    Fat64Class parser;
    parser.reader = &reader;
    parser.volume.sizeText = L"1";
    // Without a heap the parse ends after its scan, keeping what it found.
    parser.ParseAdvanced(AdvancedExFat::kTable, 0, 0);
    ASSERT_EQ(parser.foundSets.size(), 2u);
    parser.ParseAdvanced(AdvancedExFat::kTable, 0, 0);
    EXPECT_EQ(parser.foundSets.size(), 2u);
    // A label the first scan saw and the second does not is forgotten.
    volume.bytes[AdvancedExFat::cluster(2)] = 0;
    parser.ParseAdvanced(AdvancedExFat::kTable, 0, 0);
    EXPECT_EQ(parser.labelPosition, 0u);
}

std::string leafOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

class ExFatFormattedVolumeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(fixtures::Ensure("exfat_images.sh").empty()); }
    void TearDown() override { AppState().g_driveFormatted = 0; }
};

TEST_F(ExFatFormattedVolumeTest, AdvancedParseRecoversTheOldFiles)
{
    const std::string original = fixtures::Path("exfat-volume.raw");
    fat_test::MappedFile file(fixtures::Path("exfat-formatted.raw"));
    MemoryDiskReader reader(file.data(), file.size());
    reader.Open(CString(L""));

    {
        // The standard parse sees only what the format left.
        exfat_test::ParsedVolume standard(reader, 0, L"64");
        EXPECT_LE(standard.Parser().entries.size(), 1u);
    }

    Fat64Class parser;
    parser.volume.sizeText = L"64";
    parser.reader = &reader;
    parser.InitVolume(&reader);
    parser.volumeBytes = INT64{64} << 20;
    ASSERT_TRUE(parser.ReadBootSector());
    const UINT64 bootFat = parser.fatOffset;
    const BYTE shift = parser.clusterShift;
    const std::vector<UINT64> tables = parser.FindFatCandidates(3);
    ASSERT_FALSE(tables.empty());
    EXPECT_EQ(tables[0], bootFat);
    parser.FindHeapCandidates(3);
    const std::vector<UINT64> heaps = parser.OfferedHeapCandidates(true);
    parser.ParseAdvanced(tables[0], heaps[0], shift);

    ASSERT_GE(parser.entries.size(), 2u);
    EXPECT_EQ(parser.entries[1].name, CString(Fat64Class::kOrphanRecordName));
    std::map<std::string, std::vector<UINT32>> byLeaf;
    for (const ExFatEntry& entry : parser.entries) {
        if (entry.self >= 2 && entry.attributes == 0x20)
            byLeaf[fat_test::Lower(WideToUtf8(entry.name.str()))].push_back(entry.self);
    }
    // Found in its folder's walk and by the scan, it is one record.
    EXPECT_EQ(byLeaf["leaf.txt"].size(), 1u);

    std::map<std::string, int> originalNames;
    const std::vector<sleuthkit::FlsLine> lines = sleuthkit::Fls(original);
    for (const sleuthkit::FlsLine& line : lines)
        ++originalNames[leafOf(fat_test::Lower(line.path))];
    AppState().g_driveFormatted = 1;
    fixtures::TempDir out("exfat-advanced");
    std::set<std::string> compared;
    for (const sleuthkit::FlsLine& line : lines) {
        const std::string leaf = leafOf(fat_test::Lower(line.path));
        // Files written a piece at a time in turn are fragmented: their
        // chains went with the format.
        if (line.metaType != 'r' || line.deleted || originalNames[leaf] != 1 || byLeaf[leaf].size() != 1 ||
            leaf.rfind("frag-", 0) == 0)
            continue;
        const ExFatEntry& entry = parser.entries[byLeaf[leaf][0]];
        const std::string target = out / ("file" + std::to_string(compared.size()));
        EXPECT_TRUE(parser.SaveFile(CString(Utf8ToWide(target)), entry)) << line.path;
        EXPECT_EQ(fixtures::ReadFileBytes(target), sleuthkit::Icat(original, line.inode, "")) << line.path;
        compared.insert(leaf);
    }
    for (const char* expected : {"report.bin", "n.txt", "leaf.txt"})
        EXPECT_EQ(compared.count(expected), 1u) << expected;
    EXPECT_GE(compared.size(), 100u);
}

// A volume formatted over, beside its image from before the format: the
// parser set up on it as the advanced page sets it up, the heap its new
// boot sector names and the one the original's named.
struct FormattedOverVolume {
    void Open(const char* script, const std::string& originalName, const std::string& formattedName)
    {
        ASSERT_FALSE(fixtures::Ensure(script).empty());
        original = fixtures::Path(originalName);
        originalVolume.emplace(original);
        ASSERT_GE(originalVolume->size(), 512u);
        UINT32 oldHeapSector = 0;
        std::memcpy(&oldHeapSector, originalVolume->data() + 0x58, 4);
        oldHeap = UINT64{oldHeapSector} * 512;
        file.emplace(fixtures::Path(formattedName));
        reader.emplace(file->data(), file->size());
        reader->Open(CString(L""));
        parser.volume.sizeText = L"64";
        parser.reader = &*reader;
        parser.InitVolume(&*reader);
        parser.volumeBytes = INT64{64} << 20;
        ASSERT_TRUE(parser.ReadBootSector());
        newHeap = parser.heapOffset;
        ASSERT_NE(newHeap, oldHeap);
        shift = parser.clusterShift;
        tables = parser.FindFatCandidates(3);
        ASSERT_FALSE(tables.empty());
    }

    std::string original;
    std::optional<fat_test::MappedFile> originalVolume;
    std::optional<fat_test::MappedFile> file;
    std::optional<MemoryDiskReader> reader;
    Fat64Class parser;
    UINT64 oldHeap = 0;
    UINT64 newHeap = 0;
    BYTE shift = 0;
    std::vector<UINT64> tables;
};

// mkfs.exfat with its defaults over a volume whose heap it had put right
// after the boot region: the new boot sector and the sector search name
// the new heap, the old folders name the old one. The old heap leads the
// candidates, the boot sector's stays among them, and with it every old
// file comes back as it was.
TEST(ExFatMovedHeapTest, TheFoldersAgreeOnTheOldHeapFirst)
{
    FormattedOverVolume v;
    ASSERT_NO_FATAL_FAILURE(v.Open("exfat_moved_heap.sh", "exfat-moved-heap-original.raw", "exfat-moved-heap.raw"));
    const std::string& original = v.original;
    Fat64Class& parser = v.parser;
    const UINT64 oldHeap = v.oldHeap;
    const UINT64 newHeap = v.newHeap;
    const BYTE shift = v.shift;
    const std::vector<UINT64>& tables = v.tables;
    parser.FindHeapCandidates(3);
    EXPECT_EQ(parser.FindFolderHeapStarts(3, {shift}).at(0), oldHeap);
    const std::vector<UINT64> heaps = parser.OfferedHeapCandidates(true);
    ASSERT_FALSE(heaps.empty());
    EXPECT_EQ(heaps[0], oldHeap);
    EXPECT_NE(std::find(heaps.begin(), heaps.end(), newHeap), heaps.end());
    parser.ParseAdvanced(tables[0], heaps[0], shift);

    std::map<std::string, std::vector<UINT32>> byLeaf;
    for (const ExFatEntry& entry : parser.entries) {
        if (entry.self >= 2 && entry.attributes == 0x20)
            byLeaf[fat_test::Lower(WideToUtf8(entry.name.str()))].push_back(entry.self);
    }
    AppState().g_driveFormatted = 1;
    fixtures::TempDir out("exfat-moved-heap");
    int files = 0;
    for (const sleuthkit::FlsLine& line : sleuthkit::Fls(original)) {
        const std::string leaf = leafOf(fat_test::Lower(line.path));
        if (line.metaType != 'r' || line.deleted || leaf[0] == '$' || line.path.find('/') == std::string::npos)
            continue;
        ++files;
        EXPECT_EQ(byLeaf[leaf].size(), 1u) << line.path;
        if (byLeaf[leaf].size() != 1)
            continue;
        const ExFatEntry& entry = parser.entries[byLeaf[leaf][0]];
        const std::string target = out / ("file" + std::to_string(files));
        EXPECT_TRUE(parser.SaveFile(CString(Utf8ToWide(target)), entry)) << line.path;
        EXPECT_EQ(fixtures::ReadFileBytes(target), sleuthkit::Icat(original, line.inode, "")) << line.path;
    }
    AppState().g_driveFormatted = 0;
    EXPECT_EQ(files, 45);
}

// Formatted over when every old folder lay one level below the root: no
// folders agree on a heap, the boot sector names the new one. The files
// whose first bytes carry their type's signature put the old heap first
// and confirm it; the new heap, still offered, is not confirmed for the
// old sets.
TEST(ExFatTypedOverTest, FileSignaturesPutTheOldHeapFirst)
{
    FormattedOverVolume v;
    ASSERT_NO_FATAL_FAILURE(v.Open("exfat_typed_over.sh", "exfat-typed-over-original.raw", "exfat-typed-over.raw"));
    Fat64Class& parser = v.parser;
    const UINT64 oldHeap = v.oldHeap;
    const UINT64 newHeap = v.newHeap;
    const BYTE shift = v.shift;
    const std::vector<UINT64>& tables = v.tables;
    parser.FindHeapCandidates(3);
    EXPECT_TRUE(parser.FindFolderHeapStarts(3, {shift}).empty());
    const std::vector<UINT64> heaps = parser.ConfirmedHeapStartsFirst(parser.OfferedHeapCandidates(true), 3, {shift});
    ASSERT_FALSE(heaps.empty());
    EXPECT_EQ(heaps[0], oldHeap);
    EXPECT_NE(std::find(heaps.begin(), heaps.end(), newHeap), heaps.end());

    parser.ParseAdvanced(tables[0], oldHeap, shift);
    EXPECT_FALSE(parser.heapUnconfirmed);
    parser.ParseAdvanced(tables[0], newHeap, shift);
    EXPECT_TRUE(parser.heapUnconfirmed);
}

// Formatted over with the old root past the new one: the old root's text
// files have no folder and no signature to speak for a heap, but the
// up-case entry beside the old volume label names where the up-case table
// lies. The old heap is confirmed and gives the files as they were; the
// new one is not.
TEST(ExFatTypedOverTest, TheUpcaseTableBesideTheOldLabelConfirmsTheOldHeap)
{
    FormattedOverVolume v;
    ASSERT_NO_FATAL_FAILURE(v.Open("exfat_typed_over.sh", "exfat-root-text-original.raw", "exfat-root-text.raw"));
    const std::string& original = v.original;
    Fat64Class& parser = v.parser;
    const UINT64 oldHeap = v.oldHeap;
    const UINT64 newHeap = v.newHeap;
    const BYTE shift = v.shift;
    const std::vector<UINT64>& tables = v.tables;

    parser.ParseAdvanced(tables[0], newHeap, shift);
    EXPECT_TRUE(parser.heapUnconfirmed);
    parser.ParseAdvanced(tables[0], oldHeap, shift);
    EXPECT_FALSE(parser.heapUnconfirmed);

    std::map<std::string, UINT32> byName;
    for (const ExFatEntry& entry : parser.entries) {
        if (entry.self >= 2 && entry.attributes == 0x20)
            byName[WideToUtf8(entry.name.str())] = entry.self;
    }
    fixtures::TempDir out("exfat-upcase-heap");
    int files = 0;
    for (const sleuthkit::FlsLine& line : sleuthkit::Fls(original)) {
        if (line.metaType != 'r' || line.deleted || line.path[0] == '$' || line.path.find("note") == std::string::npos)
            continue;
        ++files;
        ASSERT_EQ(byName.count(line.path), 1u) << line.path;
        const std::string target = out / ("file" + std::to_string(files));
        EXPECT_TRUE(parser.SaveFile(CString(Utf8ToWide(target)), parser.entries[byName[line.path]])) << line.path;
        EXPECT_EQ(fixtures::ReadFileBytes(target), sleuthkit::Icat(original, line.inode, "")) << line.path;
    }
    EXPECT_EQ(files, 6);
}

} // namespace
