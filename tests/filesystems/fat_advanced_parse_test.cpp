// The advanced parse of FAT16 and FAT32: the allocation-table candidates,
// the slot tests of the whole-volume scan, and volumes formatted over again
// by mkfs.fat, whose old files the advanced parse recovers byte for byte
// (sleuthkit on the volume before the format is the oracle).
#include "fat_crafted_volume.h"
#include "fat_test_volume.h"
#include "sleuthkit_oracle.h"
#include "support/fixtures.h"

#include "filesystems/dispatch/candidate_search.h"
#include "filesystems/dispatch/fat_volume_parser.h"
#include "filesystems/fat/fat_scanned_slot.h"
#include "imaging/app_shared_state.h"
#include "imaging/file_read_seek_vhd.h"
#include "imaging/file_read_seek_vhdx.h"
#include "imaging/volume_info.h"
#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <set>

namespace {

using namespace fat_test;

// A short slot with plausible fields: 2021-03-04 05:06:08 everywhere,
// creation tenths 1, first cluster 5, size 100.
struct Slot {
    std::array<BYTE, 32> b{};
    Slot(const char* name, BYTE attr)
    {
        std::memset(b.data(), ' ', 11);
        std::memcpy(b.data(), name, std::min<std::size_t>(11, std::strlen(name)));
        b[11] = attr;
        b[13] = 1;
        const UINT16 date = static_cast<UINT16>(41 << 9 | 3 << 5 | 4);
        const UINT16 time = static_cast<UINT16>(5 << 11 | 6 << 5 | 4);
        for (std::size_t at : {16u, 18u, 24u})
            put16(at, date);
        for (std::size_t at : {14u, 22u})
            put16(at, time);
        put16(26, 5);
        put16(28, 100);
    }
    Slot& put16(std::size_t at, UINT16 value)
    {
        b[at] = static_cast<BYTE>(value);
        b[at + 1] = static_cast<BYTE>(value >> 8);
        return *this;
    }
    Slot& set(std::size_t at, BYTE value)
    {
        b[at] = value;
        return *this;
    }
    ByteView view() const { return ByteView(b.data(), b.size()); }
};

TEST(FatCandidateTest, SignaturesOfEachWidth)
{
    struct Case {
        std::array<BYTE, 8> bytes;
        FatWidth width;
        bool candidate;
    };
    const Case cases[] = {
        {{0xF8, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, FatWidth::Fat16, true},
        {{0xF0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, FatWidth::Fat16, false},
        {{0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF}, FatWidth::Fat32, true},
        // Entry 1 as mkfs.fat writes it.
        {{0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F}, FatWidth::Fat32, true},
        {{0xF8, 0xFF, 0xFF, 0x0F, 0xF8, 0xFF, 0xFF, 0x0F}, FatWidth::Fat32, false},
        {{0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, FatWidth::Fat32, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsFatCandidate(ByteView(c.bytes.data(), c.bytes.size()), c.width), c.candidate)
            << static_cast<int>(c.bytes[4]) << (c.width == FatWidth::Fat16 ? " FAT16" : " FAT32");
}

TEST(FatCandidateTest, SearchFindsTablesInOrderUpToTheMaximum)
{
    // A FAT16 table at 0x800 and its copy 12 MiB further (in the second
    // chunk of the search), a FAT32-looking sector between them.
    std::vector<std::uint8_t> volume(16u << 20, 0);
    const std::size_t copy = 0x800 + (12u << 20);
    for (std::size_t at : {std::size_t{0x800}, copy}) {
        const BYTE start[] = {0xF8, 0xFF, 0xFF, 0xFF};
        std::memcpy(&volume[at], start, 4);
    }
    const BYTE fat32[] = {0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F};
    std::memcpy(&volume[0x10000], fat32, 8);
    // Not at a sector start.
    std::memcpy(&volume[0x20010], fat32, 8);

    for (const INT64 maximum : {INT64{3}, INT64{1}}) {
        MemoryDiskReader reader(volume);
        reader.Open(CString(L""));
        Fat16Class parser;
        parser.InitVolume(&reader);
        parser.volumeBytes = static_cast<INT64>(volume.size());
        const std::vector<INT64> found = parser.FindFatCandidates(maximum);
        if (maximum == 1)
            EXPECT_EQ(found, (std::vector<INT64>{0x800}));
        else
            EXPECT_EQ(found, (std::vector<INT64>{0x800, static_cast<INT64>(copy)}));
    }
    MemoryDiskReader reader(volume);
    reader.Open(CString(L""));
    Fat32Class parser;
    parser.InitVolume(&reader);
    parser.volumeBytes = static_cast<INT64>(volume.size());
    EXPECT_EQ(parser.FindFatCandidates(3), (std::vector<INT64>{0x10000}));
}

// Counts the bytes read through the image reader, and stops the search
// (a hang guard only) once it has read far more than the image holds.
template <typename Reader>
class ByteCountingReader : public Reader {
public:
    bool Read(void* buffer, UINT32 length) override
    {
        bytes += length;
        if (bytes > kGuard && parser != nullptr)
            parser->stopRequested = 1;
        return Reader::Read(buffer, length);
    }
    static constexpr std::uint64_t kGuard = std::uint64_t{1} << 30;
    std::uint64_t bytes = 0;
    FatParser* parser = nullptr;
};

// A FAT32 partition and boot sector claiming 2 TiB on a disk of 4 MiB, in
// a VHDX (whose block table reaches far past the disk) and in a dynamic
// VHD: the search for tables reads the disk's 3 MiB of the volume once
// and finds its two tables. A disk of 16 GiB that stores the same 4 MiB
// and leaves the rest a hole is searched in the time of what it stores:
// the chunks it does not store are never read.
template <typename Reader>
void SearchTheDisk(const char* image, const wchar_t* sizeText, std::uint64_t mostBytesRead)
{
    SCOPED_TRACE(image);
    ByteCountingReader<Reader> reader;
    ASSERT_TRUE(reader.Open(CString(fixtures::Path(image).c_str())));
    Fat32Class parser;
    reader.parser = &parser;
    parser.volume.startSector = 2048;
    parser.volume.sizeText = sizeText;
    parser.InitVolume(&reader);
    parser.volumeBytes = VolumeSizeFromText(parser.volume.sizeText);
    const std::vector<INT64> found = parser.FindFatCandidates(3);
    EXPECT_EQ(found.size(), 2u);
    EXPECT_LE(reader.bytes, mostBytesRead);
    EXPECT_EQ(parser.stopRequested, 0);
}

TEST(FatCandidateTest, ASearchReadsOnlyWhatTheDiskStores)
{
    ASSERT_FALSE(fixtures::Ensure("cut_disks.sh").empty());
    SearchTheDisk<FileReadSeekVHDX>("fat32-claiming-disk.vhdx", L"2097150", std::uint64_t{3} << 20);
    SearchTheDisk<FileReadSeekVHD>("fat32-claiming-disk.vhd", L"2097150", std::uint64_t{3} << 20);
    // The stored block around the volume's start may be read whole.
    SearchTheDisk<FileReadSeekVHDX>("fat32-sparse-disk.vhdx", L"16383", std::uint64_t{64} << 20);
    SearchTheDisk<FileReadSeekVHD>("fat32-sparse-disk.vhd", L"16383", std::uint64_t{64} << 20);
}

// The advanced-options page's cluster list: the boot sector's sectors per
// cluster first, then the file system's own values.
TEST(FatCandidateTest, TheBootClusterSizeLeadsTheClusterList)
{
    struct Case {
        FatWidth width;
        BYTE sectorsPerCluster;
        std::vector<CString> clusters;
    };
    const Case cases[] = {
        // What mkfs.fat and Windows give small volumes.
        {FatWidth::Fat16, 1, {L"1", L"4", L"8", L"16", L"2", L"32", L"64", L"128"}},
        {FatWidth::Fat32, 1, {L"1", L"2", L"4", L"16", L"32", L"64", L"8"}},
        {FatWidth::Fat32, 2, {L"2", L"2", L"4", L"16", L"32", L"64", L"8"}},
        // A boot sector refused: no value of its own.
        {FatWidth::Fat32, 3, {L"2", L"4", L"16", L"32", L"64", L"8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sectorsPerCluster) + (c.width == FatWidth::Fat16 ? " FAT16" : " FAT32"));
        CraftedFat volume(c.width, 6000);
        volume.bytes[fat_boot::kSectorsPerCluster] = c.sectorsPerCluster;
        MemoryDiskReader reader(volume.bytes);
        reader.Open(CString(L""));
        FatVolumeParser parser(c.width);
        ParserWiring wiring;
        wiring.reader = &reader;
        wiring.volume.sizeText = L"4";
        parser.Wire(wiring);
        const std::atomic<BYTE> stopAll{0};
        const CandidateSearchResult result = parser.SearchCandidates(3, stopAll);
        EXPECT_EQ(result.candidates, 1);
        const CandidateLists lists = MakeCandidateLists(parser.Row(), result);
        EXPECT_EQ(lists.clusters, c.clusters);
    }
    // Odd values other than 1 are never offered, whatever the boot sector.
    for (int value : {0, 3, 5, 7, 255, -2})
        EXPECT_FALSE(OffersBootSectorsPerCluster(value)) << value;
    for (int value : {1, 2, 4, 8, 16, 32, 64, 128})
        EXPECT_TRUE(OffersBootSectorsPerCluster(value)) << value;
}

TEST(FatScannedSlotTest, KindsAndRefusals)
{
    using K = ScannedSlotKind;
    constexpr UINT64 kClusters = 1000;
    struct Case {
        const char* what;
        Slot slot;
        K fat16;
        K fat32;
    };
    const Case cases[] = {
        {"file", Slot("REPORT  DOC", 0x20), K::File, K::File},
        {"deleted file", Slot("\xE5" "EPORT  DOC", 0x20), K::File, K::File},
        // A file of any read-only, hidden, system and archive bits, or of
        // none of them.
        {"read-only file", Slot("REPORT  DOC", 0x21), K::File, K::File},
        {"hidden file", Slot("REPORT  DOC", 0x22), K::File, K::File},
        {"system file", Slot("REPORT  DOC", 0x24), K::File, K::File},
        {"0x26 file", Slot("REPORT  DOC", 0x26), K::File, K::File},
        {"0x07 file", Slot("REPORT  DOC", 0x07), K::File, K::File},
        {"file without attribute bits", Slot("REPORT  DOC", 0x00), K::File, K::File},
        {"deleted read-only file", Slot("\xE5" "EPORT  DOC", 0x21), K::File, K::File},
        // A reserved bit (0x40, 0x80) is on no entry a system writes: no
        // file, no folder, live or deleted.
        {"file 0x60", Slot("REPORT  DOC", 0x60), K::None, K::None},
        {"file 0xA0", Slot("REPORT  DOC", 0xA0), K::None, K::None},
        {"file 0x40", Slot("REPORT  DOC", 0x40), K::None, K::None},
        {"directory 0x50", Slot("DOCS", 0x50).put16(28, 0), K::None, K::None},
        {"directory 0x90", Slot("DOCS", 0x90).put16(28, 0), K::None, K::None},
        {"directory 0xF0", Slot("DOCS", 0xF0).put16(28, 0), K::None, K::None},
        {"deleted directory 0x52", Slot("\xE5OCS", 0x52).put16(28, 0), K::None, K::None},
        {"deleted directory 0x90", Slot("\xE5OCS", 0x90).put16(28, 0), K::None, K::None},
        // The directory bit with any of the four others is a folder, as in
        // a directory walk (0x13 excepted).
        {"directory 0x17", Slot("DOCS", 0x17).put16(28, 0), K::LiveDirectory, K::LiveDirectory},
        {"directory 0x31", Slot("DOCS", 0x31).put16(28, 0), K::LiveDirectory, K::LiveDirectory},
        {"directory 0x37", Slot("DOCS", 0x37).put16(28, 0), K::LiveDirectory, K::LiveDirectory},
        {"deleted directory 0x36", Slot("\xE5OCS", 0x36).put16(28, 0), K::DeletedDirectory,
         K::DeletedDirectory},
        // The label bit makes no file.
        {"file with the label bit", Slot("REPORT  DOC", 0x28), K::None, K::None},
        {"live directory", Slot("DOCS", 0x10).put16(28, 0), K::LiveDirectory, K::LiveDirectory},
        {"live directory with a size", Slot("DOCS", 0x10), K::None, K::None},
        {"directory 0x13", Slot("DOCS", 0x13).put16(28, 0), K::None, K::None},
        {"volume label", Slot("LABEL", 0x08).put16(28, 0), K::None, K::None},
        // FAT16 does not test a deleted directory's cluster.
        {"deleted directory without a cluster", Slot("\xE5OCS", 0x10).put16(26, 0), K::DeletedDirectory, K::None},
        {"file beyond the clusters", Slot("REPORT  DOC", 0x20).put16(26, 1000), K::None, K::None},
        {"file of cluster 0", Slot("REPORT  DOC", 0x20).put16(26, 0), K::File, K::None},
        {"empty file", Slot("REPORT  DOC", 0x20).put16(28, 0), K::File, K::None},
        // A valid count of 10 ms, and what DOS and mtools always write.
        {"creation tenths 0", Slot("REPORT  DOC", 0x20).set(13, 0), K::File, K::File},
        {"creation time 0", Slot("REPORT  DOC", 0x20).put16(14, 0), K::File, K::None},
        {"month 13", Slot("REPORT  DOC", 0x20).put16(24, static_cast<UINT16>(41 << 9 | 13 << 5 | 4)), K::None,
         K::None},
        {"hour 24", Slot("REPORT  DOC", 0x20).put16(22, static_cast<UINT16>(24 << 11)), K::None, K::None},
        // Byte 12 holds the case bits of base (0x08) and extension (0x10),
        // one, both or none, and nothing else.
        {"lower-case name flags", Slot("REPORT  DOC", 0x20).set(12, 0x18), K::File, K::File},
        {"lower-case base flag", Slot("REPORT  DOC", 0x20).set(12, 0x08), K::File, K::File},
        {"lower-case extension flag", Slot("REPORT  DOC", 0x21).set(12, 0x10), K::File, K::File},
        {"other name flags", Slot("REPORT  DOC", 0x20).set(12, 0x04), K::None, K::None},
        {"case flags with another", Slot("REPORT  DOC", 0x20).set(12, 0x19), K::None, K::None},
        {"dot slot", Slot(".", 0x10).put16(28, 0), K::None, K::None},
        {"long-name part", Slot("\x41r\0e\0p\0o\0r\0", 0x0F).set(12, 0).set(26, 0).set(27, 0), K::LongNamePart,
         K::LongNamePart},
        {"long-name part with a cluster", Slot("\x41r\0e\0p\0o\0r\0", 0x0F).set(12, 0), K::None, K::None},
        // Any character a name holds may begin a part, "_" after a
        // deleted part's mark too.
        {"deleted part of _", Slot("\xE5_\0e\0p\0o\0r\0", 0x0F).set(12, 0).set(26, 0), K::LongNamePart,
         K::LongNamePart},
        {"part of -", Slot("\x01-\0e\0p\0o\0r\0", 0x0F).set(12, 0).set(26, 0), K::LongNamePart,
         K::LongNamePart},
        {"part of +", Slot("\x01+\0e\0p\0o\0r\0", 0x0F).set(12, 0).set(26, 0), K::LongNamePart,
         K::LongNamePart},
        {"part of a control character", Slot("\x01\x01\0e\0p\0o\0r\0", 0x0F).set(12, 0).set(26, 0), K::None,
         K::None},
        // Every byte a short name may hold, in its first two places.
        {"-DASH", Slot("-DASH   TXT", 0x20), K::File, K::File},
        {"_UNDER", Slot("_UNDER  TXT", 0x20), K::File, K::File},
        {"A-B", Slot("A-B     TXT", 0x20), K::File, K::File},
        {"A_B", Slot("A_B     TXT", 0x20), K::File, K::File},
        {"signs", Slot("!#      TXT", 0x20), K::File, K::File},
        {"more signs", Slot("$%      TXT", 0x20), K::File, K::File},
        {"quote and parenthesis", Slot("'(      TXT", 0x20), K::File, K::File},
        {"parentheses", Slot("()      TXT", 0x20), K::File, K::File},
        {"at and caret", Slot("@^      TXT", 0x20), K::File, K::File},
        {"grave and brace", Slot("`{      TXT", 0x20), K::File, K::File},
        {"brace and tilde", Slot("}~      TXT", 0x20), K::File, K::File},
        {"ampersand", Slot("&&      TXT", 0x20), K::File, K::File},
        {"bytes above 0x7F", Slot("\x90\xFF      TXT", 0x20), K::File, K::File},
        {"0x05 for a first 0xE5", Slot("\x05" "ABC    TXT", 0x20), K::File, K::File},
        {"one-character name", Slot("A       TXT", 0x20), K::File, K::File},
        {"folder -", Slot("-D", 0x10).put16(28, 0), K::LiveDirectory, K::LiveDirectory},
        {"folder _", Slot("D_", 0x10).put16(28, 0), K::LiveDirectory, K::LiveDirectory},
        {"deleted folder _", Slot("\xE5_", 0x10).put16(28, 0), K::DeletedDirectory, K::DeletedDirectory},
        // No short name holds these in its first two places.
        {"blank first", Slot(" ABC    TXT", 0x20), K::None, K::None},
        {"dot first", Slot(".ABC    TXT", 0x20), K::None, K::None},
        {"plus", Slot("A+      TXT", 0x20), K::None, K::None},
        {"comma", Slot(",A      TXT", 0x20), K::None, K::None},
        {"slash", Slot("A/      TXT", 0x20), K::None, K::None},
        {"control byte", Slot("A\x01      TXT", 0x20), K::None, K::None},
        {"0x05 second", Slot("A\x05      TXT", 0x20), K::None, K::None},
        // The other tests stay: a sign does not make a bad date good.
        {"sign with month 13", Slot("-DASH   TXT", 0x20).put16(24, static_cast<UINT16>(41 << 9 | 13 << 5 | 4)),
         K::None, K::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassifyScannedSlot(c.slot.view(), FatWidth::Fat16, kClusters), c.fat16) << "FAT16 " << c.what;
        EXPECT_EQ(ClassifyScannedSlot(c.slot.view(), FatWidth::Fat32, kClusters), c.fat32) << "FAT32 " << c.what;
    }
}

TEST(FatScannedSlotTest, DataStartSlots)
{
    EXPECT_TRUE(IsDataStartSlot(Slot("FAT32VOL", 0x08).put16(28, 0).view()));
    EXPECT_TRUE(IsDataStartSlot(Slot("$RECYCLEBIN", 0x16).put16(28, 0).view()));
    EXPECT_FALSE(IsDataStartSlot(Slot("$RECYCLEBIN", 0x13).put16(28, 0).view()));
    // The kinds of the scan: no reserved attribute bit.
    EXPECT_FALSE(IsDataStartSlot(Slot("$RECYCLEBIN", 0x56).put16(28, 0).view()));
    EXPECT_FALSE(IsDataStartSlot(Slot("DOCS", 0x10).put16(28, 0).view()));
    // A label whose byte 28 is set.
    EXPECT_FALSE(IsDataStartSlot(Slot("FAT32VOL", 0x08).view()));
}

struct FormattedCase {
    const char* formatted;
    const char* original;
    FatWidth width;
    BYTE sectorsPerCluster;
    // The table mkfs.fat wrote: reserved sectors × 512.
    INT64 firstTable;
};

const FormattedCase kFormatted[] = {
    {"fat16-formatted.raw", "fat16-formatted-original.raw", FatWidth::Fat16, 2, 10 * 512},
    {"fat32-formatted.raw", "fat32-formatted-original.raw", FatWidth::Fat32, 1, 32 * 512},
};

std::string formattedName(const ::testing::TestParamInfo<FormattedCase>& info)
{
    return info.param.width == FatWidth::Fat16 ? "Fat16" : "Fat32";
}

std::string leafOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A 64 MiB fixture volume formatted over, held in memory, its boot sector
// read and its tables searched for as the advanced-options page searches.
struct SearchedVolume {
    SearchedVolume(const char* image, FatWidth width)
        : file(fixtures::Path(image)), reader(file.data(), file.size()), parser(MakeParser(width))
    {
        reader.Open(CString(L""));
        parser->reader = &reader;
        parser->volume.sizeText = L"64";
        parser->InitVolume(&reader);
        parser->volumeBytes = INT64{64} << 20;
        bootSectorRead = parser->ReadBootSector();
        if (bootSectorRead)
            candidates = parser->FindFatCandidates(3);
    }

    MappedFile file;
    MemoryDiskReader reader;
    std::unique_ptr<FatParser> parser;
    bool bootSectorRead = false;
    std::vector<INT64> candidates;
};

class FatFormattedVolumeTest : public ::testing::TestWithParam<FormattedCase> {
protected:
    void SetUp() override { ASSERT_FALSE(fixtures::Ensure("fat_images.sh").empty()); }
    void TearDown() override { AppState().g_driveFormatted = 0; }
    std::string original() const { return fixtures::Path(GetParam().original); }
};

TEST_P(FatFormattedVolumeTest, StandardParseSeesNoneOfTheOldFiles)
{
    FixtureVolume standard(GetParam().formatted, GetParam().width);
    ASSERT_TRUE(standard.accepted);
    for (const FatEntry& entry : standard.parser->entries)
        EXPECT_TRUE(entry.attr == 0x08 || entry.self == 0) << WideToUtf8(entry.name.str());
}

TEST_P(FatFormattedVolumeTest, AdvancedParseRecoversTheOldFiles)
{
    const FormattedCase& c = GetParam();
    SearchedVolume volume(c.formatted, c.width);
    ASSERT_TRUE(volume.bootSectorRead);
    ASSERT_FALSE(volume.candidates.empty());
    EXPECT_EQ(volume.candidates[0], c.firstTable);
    const std::unique_ptr<FatParser>& parser = volume.parser;
    parser->ParseAdvanced(volume.candidates[0], c.sectorsPerCluster);

    // Our records by their path as sleuthkit would print it, below the
    // root or below "ORPHAN ENTRY".
    std::map<std::string, std::vector<UINT32>> byLeaf;
    std::map<std::string, std::vector<std::string>> pathsOf;
    ASSERT_GE(parser->entries.size(), 2u);
    EXPECT_EQ(parser->entries[0].name, CString(FatParser::kDummyEntryName));
    EXPECT_EQ(parser->entries[1].name, CString(FatParser::kOrphanEntryName));
    for (const FatEntry& entry : parser->entries) {
        if (entry.self < 2 || entry.attr != 0x20)
            continue;
        const std::string path = ComparablePath(*parser, entry);
        byLeaf[leafOf(path)].push_back(entry.self);
        pathsOf[leafOf(path)].push_back(path);
    }
    // A folder met both by the scan and by the walk of its parent is one
    // record, with its place in the tree.
    ASSERT_EQ(pathsOf["leaf.txt"].size(), 1u);
    EXPECT_NE(pathsOf["leaf.txt"][0].find("nested/deeper/deepest/leaf.txt"), std::string::npos)
        << pathsOf["leaf.txt"][0];

    // The files live on the volume before the format, named once there and
    // once here, saved byte for byte (their clusters follow one another).
    std::map<std::string, int> originalNames;
    const std::vector<sleuthkit::FlsLine> lines = sleuthkit::Fls(original());
    for (const sleuthkit::FlsLine& line : lines)
        ++originalNames[leafOf(Lower(line.path))];
    AppState().g_driveFormatted = 1;
    fixtures::TempDir out("fat-advanced");
    std::set<std::string> compared;
    for (const sleuthkit::FlsLine& line : lines) {
        const std::string leaf = leafOf(Lower(line.path));
        if (line.metaType != 'r' || line.deleted || originalNames[leaf] != 1 || byLeaf[leaf].size() != 1 ||
            leaf == "frag.bin")
            continue;
        const FatEntry& entry = parser->entries[byLeaf[leaf][0]];
        const std::string target = out / ("file" + std::to_string(compared.size()));
        EXPECT_TRUE(parser->SaveFile(CString(Utf8ToWide(target)), entry)) << line.path;
        EXPECT_EQ(fixtures::ReadFileBytes(target), sleuthkit::Icat(original(), line.inode, "")) << line.path;
        compared.insert(leaf);
    }
    for (const char* expected : {"report.bin", "n.txt", "leaf.txt"})
        EXPECT_EQ(compared.count(expected), 1u) << expected;
    // Most of "Many Names" too.
    EXPECT_GE(compared.size(), 25u);
}

INSTANTIATE_TEST_SUITE_P(Formatted, FatFormattedVolumeTest, ::testing::ValuesIn(kFormatted), formattedName);

// fls shows a byte above 0x7F of a short name as '^'; our name shows it as
// a character of its own.
bool SameLeaf(const std::string& fls, const std::string& ours)
{
    if (fls.size() != ours.size() && !(fls.size() + 2 == ours.size() && !fls.empty() && fls[0] == '^'))
        return false;
    if (fls.size() == ours.size())
        return fls == ours;
    // U+FF90 and the like take three bytes in UTF-8, '^' one.
    return static_cast<unsigned char>(ours[0]) >= 0x80 && ours.substr(3) == fls.substr(1);
}

struct NamesCase {
    const char* formatted;
    const char* original;
    FatWidth width;
    BYTE sectorsPerCluster;
};

// mkfs.fat's FAT32 with one sector per cluster, and its own FAT16 geometry
// (4 reserved sectors, four sectors per cluster), whose boot sector, made
// by the format over, names the table the parse chooses.
const NamesCase kNames[] = {
    {"fat32-names.raw", "fat32-names-original.raw", FatWidth::Fat32, 1},
    {"fat16-default.raw", "fat16-default-original.raw", FatWidth::Fat16, 4},
};

class FatReformattedNamesTest : public ::testing::TestWithParam<NamesCase> {
protected:
    void TearDown() override { AppState().g_driveFormatted = 0; }
};

// A folder of a volume formatted over, whose slot went with the old root
// (so only the scan finds its entries), whose short names hold signs and
// bytes above 0x7F in their first two places and whose long name
// debian_logo.jpg lies (on FAT32) across the end of the folder's first
// cluster (its next cluster lies beyond some files' clusters, and the table
// that chained them is gone): each file is found once, by its own name,
// and saved as it was.
TEST_P(FatReformattedNamesTest, EveryNameOfTheOldFolderIsFoundWhole)
{
    const NamesCase& c = GetParam();
    ASSERT_FALSE(fixtures::Ensure("fat_reformatted_images.sh").empty());
    const std::string original = fixtures::Path(c.original);
    SearchedVolume volume(c.formatted, c.width);
    ASSERT_TRUE(volume.bootSectorRead);
    ASSERT_FALSE(volume.candidates.empty());
    const std::unique_ptr<FatParser>& parser = volume.parser;
    parser->ParseAdvanced(volume.candidates[0], c.sectorsPerCluster);

    std::vector<std::string> leaves;
    for (const FatEntry& entry : parser->entries) {
        if (entry.self >= 2 && entry.attr == 0x20)
            leaves.push_back(Lower(WideToUtf8(ComparableName(entry))));
        else
            leaves.emplace_back();
    }
    AppState().g_driveFormatted = 1;
    fixtures::TempDir out("fat-names");
    int files = 0;
    for (const sleuthkit::FlsLine& line : sleuthkit::Fls(original)) {
        if (line.metaType != 'r' || line.path.rfind("Pics/", 0) != 0)
            continue;
        ++files;
        const std::string leaf = Lower(leafOf(line.path));
        std::vector<UINT32> found;
        for (UINT32 i = 0; i < leaves.size(); ++i) {
            if (!leaves[i].empty() && SameLeaf(leaf, leaves[i]))
                found.push_back(i);
        }
        EXPECT_EQ(found.size(), 1u) << line.path;
        if (found.size() != 1)
            continue;
        const std::string target = out / ("file" + std::to_string(files));
        EXPECT_TRUE(parser->SaveFile(CString(Utf8ToWide(target)), parser->entries[found[0]])) << line.path;
        EXPECT_EQ(fixtures::ReadFileBytes(target), sleuthkit::Icat(original, line.inode, "")) << line.path;
    }
    EXPECT_EQ(files, 16);
}

std::string namesCaseName(const ::testing::TestParamInfo<NamesCase>& info)
{
    return info.param.width == FatWidth::Fat16 ? "Fat16Default" : "Fat32";
}

INSTANTIATE_TEST_SUITE_P(Reformatted, FatReformattedNamesTest, ::testing::ValuesIn(kNames), namesCaseName);

} // namespace

namespace {

// A FAT16 volume of 4 MiB laid out as the advanced parse takes it with one
// sector per cluster: the table at 0x200, the root directory at 37888
// (two tables of 8192 entries, each rounded up a sector and followed by
// 2048 bytes), cluster 2 at 54272.
struct AdvancedFat16 {
    static constexpr std::size_t kBytes = 4u << 20;
    static constexpr std::size_t kTable = 0x200;
    static constexpr std::size_t kRoot = 37888;
    static constexpr std::size_t kData = kRoot + 0x4000;
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kBytes, 0);

    AdvancedFat16()
    {
        link(0, 0xFFF8);
        link(1, 0xFFFF);
    }
    void link(UINT32 cluster, UINT16 value)
    {
        bytes[kTable + 2 * cluster] = static_cast<std::uint8_t>(value);
        bytes[kTable + 2 * cluster + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    static std::size_t cluster(UINT32 c) { return kData + (c - 2) * std::size_t{512}; }
    // Slot `index` of the area at `at`: a plausible short slot.
    void slot(std::size_t at, std::size_t index, const char* name, BYTE attr, UINT32 firstCluster, UINT32 size)
    {
        Slot s(name, attr);
        s.put16(26, static_cast<UINT16>(firstCluster)).put16(28, static_cast<UINT16>(size)).put16(30, 0);
        std::memcpy(&bytes[at + index * 32], s.b.data(), 32);
    }
    void dots(UINT32 self, UINT32 parent)
    {
        slot(cluster(self), 0, ".", 0x10, self, 0);
        slot(cluster(self), 1, "..", 0x10, parent, 0);
    }
};

// The volume parsed from its table as the advanced mode parses it, with
// one sector per cluster.
struct RebuiltFat16 {
    explicit RebuiltFat16(const AdvancedFat16& volume) : reader(volume.bytes)
    {
        reader.Open(CString(L""));
        parser.reader = &reader;
        parser.volume.sizeText = L"4";
        parser.ParseAdvanced(AdvancedFat16::kTable, 1);
    }

    MemoryDiskReader reader;
    Fat16Class parser;
};

std::map<std::string, int> namesOf(const FatParser& parser)
{
    std::map<std::string, int> names;
    for (const FatEntry& entry : parser.entries)
        ++names[WideToUtf8(entry.name.str())];
    return names;
}

TEST(FatAdvancedRebuildTest, LoopsAndSelfReferencesEndWithEverySlotOnce)
{
    AdvancedFat16 volume;
    // Cluster 10 holds a folder that names itself and a sub-folder whose
    // "BACK" names it again; the sub-folder's chain loops on itself.
    volume.dots(10, 0);
    volume.slot(AdvancedFat16::cluster(10), 2, "SELF", 0x10, 10, 0);
    volume.slot(AdvancedFat16::cluster(10), 3, "SUB", 0x10, 11, 0);
    volume.slot(AdvancedFat16::cluster(10), 4, "A       TXT", 0x20, 20, 5);
    volume.dots(11, 10);
    volume.slot(AdvancedFat16::cluster(11), 2, "BACK", 0x10, 10, 0);
    volume.slot(AdvancedFat16::cluster(11), 3, "B       TXT", 0x20, 21, 5);
    volume.link(11, 11);
    // In the root's first cluster: a file and a folder leading to 10.
    volume.slot(AdvancedFat16::kRoot, 0, "ROOT    TXT", 0x20, 22, 5);
    volume.slot(AdvancedFat16::kRoot, 1, "TOP", 0x10, 10, 0);
    // A cluster ended by a slot of attribute 0xCD: what follows is no
    // entry of it.
    volume.dots(30, 0);
    volume.slot(AdvancedFat16::cluster(30), 2, "END", 0xCD, 0, 0);
    volume.slot(AdvancedFat16::cluster(30), 3, "HIDDEN  TXT", 0x20, 23, 5);
    volume.slot(AdvancedFat16::kRoot, 2, "ENDS", 0x10, 30, 0);

    RebuiltFat16 rebuilt(volume);
    Fat16Class& parser = rebuilt.parser;

    const std::map<std::string, int> names = namesOf(parser);
    for (const char* name : {"ROOT.TXT", "TOP", "SELF", "SUB", "A.TXT", "BACK", "B.TXT", "ENDS"})
        EXPECT_EQ(names.count(name) ? names.at(name) : 0, 1) << name;
    // HIDDEN.TXT is met by the scan alone, as an orphan.
    ASSERT_EQ(names.count("HIDDEN.TXT"), 1u);
    auto find = [&](const char* name) -> const FatEntry& {
        for (const FatEntry& entry : parser.entries) {
            if (WideToUtf8(entry.name.str()) == name)
                return entry;
        }
        return parser.entries[0];
    };
    // The root's first cluster holds ROOT.TXT and TOP; TOP's walk reached
    // cluster 10, SUB below it and B.TXT below SUB.
    EXPECT_EQ(find("ROOT.TXT").parent, 0u);
    EXPECT_EQ(find("TOP").parent, 0u);
    EXPECT_EQ(find("A.TXT").parent, find("TOP").self);
    EXPECT_EQ(find("SUB").parent, find("TOP").self);
    EXPECT_EQ(find("B.TXT").parent, find("SUB").self);
    EXPECT_EQ(find("HIDDEN.TXT").parent, 1u);
}

// A long-name part of one slot: 13 characters (a shorter name ends with 0
// and is padded with 0xFFFF) and the checksum of its short name.
std::array<BYTE, 32> LongNamePart(BYTE number, const std::u16string& text, const char* shortName)
{
    std::array<BYTE, 32> part{};
    part[0] = number;
    part[11] = 0x0F;
    BYTE sum = 0;
    for (std::size_t i = 0; i < 11; ++i)
        sum = static_cast<BYTE>(((sum & 1) << 7) + (sum >> 1) + static_cast<BYTE>(shortName[i]));
    part[13] = sum;
    const std::size_t places[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    for (std::size_t i = 0; i < 13; ++i) {
        const char16_t unit = i < text.size() ? text[i] : (i == text.size() ? u'\0' : u'\xFFFF');
        part[places[i]] = static_cast<BYTE>(unit);
        part[places[i] + 1] = static_cast<BYTE>(unit >> 8);
    }
    return part;
}

TEST(FatAdvancedRebuildTest, ALongNameGoesOnlyToTheShortSlotItsChecksumNames)
{
    // Areas no walk reaches, so that the rebuild takes their slots in
    // volume order.
    AdvancedFat16 volume;
    const auto put = [&](UINT32 cluster, std::size_t index, const std::array<BYTE, 32>& part) {
        std::memcpy(&volume.bytes[AdvancedFat16::cluster(cluster) + index * 32], part.data(), 32);
    };
    // a-text.docx, whose short slot has a reserved attribute bit (the
    // scan refuses it), before another folder's DEBIAN.MP3.
    put(100, 0, LongNamePart(0x41, u"a-text.docx", "A-TEXT~1DOC"));
    volume.slot(AdvancedFat16::cluster(100), 1, "A-TEXT~1DOC", 0x60, 30, 5);
    volume.slot(AdvancedFat16::cluster(200), 0, "DEBIAN  MP3", 0x20, 31, 5);
    // A name and its own slot.
    put(300, 0, LongNamePart(0x41, u"good one.txt", "GOODON~1TXT"));
    volume.slot(AdvancedFat16::cluster(300), 1, "GOODON~1TXT", 0x20, 32, 5);
    // Deleted: the name goes to its own deleted slot, whose first byte is
    // gone, but not to a live one.
    put(400, 0, LongNamePart(0xE5, u"gone file.txt", "GONEFI~1TXT"));
    volume.slot(AdvancedFat16::cluster(400), 1, "\xE5ONEFI~1TXT", 0x20, 33, 5);
    put(500, 0, LongNamePart(0xE5, u"stale name.tx", "STALEN~1TX "));
    volume.slot(AdvancedFat16::cluster(500), 1, "OTHER   TXT", 0x20, 34, 5);
    // A live name of another slot's checksum before a slot of its own.
    put(600, 0, LongNamePart(0x41, u"not mine.txt", "NOTMIN~1TXT"));
    volume.slot(AdvancedFat16::cluster(600), 1, "MINE    TXT", 0x20, 35, 5);

    RebuiltFat16 rebuilt(volume);
    Fat16Class& parser = rebuilt.parser;
    std::map<std::string, const FatEntry*> byName;
    for (const FatEntry& entry : parser.entries)
        byName[WideToUtf8(entry.name.str())] = &entry;
    for (const char* name : {"a-text.docx", "stale name.tx", "not mine.txt"})
        EXPECT_EQ(byName.count(name), 0u) << name;
    for (const char* name : {"DEBIAN.MP3", "good one.txt", "gone file.txt", "OTHER.TXT", "MINE.TXT"})
        EXPECT_EQ(byName.count(name), 1u) << name;
    ASSERT_EQ(byName.count("DEBIAN.MP3"), 1u);
    EXPECT_EQ(byName["DEBIAN.MP3"]->clusterLow, 31);
    ASSERT_EQ(byName.count("gone file.txt"), 1u);
    EXPECT_EQ(byName["gone file.txt"]->deleted, 1);
    EXPECT_EQ(parser.entries.size(), 7u);
}

TEST(FatAdvancedRebuildTest, AParseRunAgainForgetsTheSlotsOfTheFirst)
{
    // FAR.TXT names cluster 5000: within the volume with one sector per
    // cluster (8190 clusters), beyond it with two (4094).
    AdvancedFat16 volume;
    volume.slot(AdvancedFat16::kRoot, 0, "FAR     TXT", 0x20, 5000, 5);
    volume.slot(AdvancedFat16::kRoot, 1, "NEAR    TXT", 0x20, 22, 5);
    RebuiltFat16 rebuilt(volume);
    Fat16Class& parser = rebuilt.parser;
    ASSERT_EQ(namesOf(parser).count("FAR.TXT"), 1u);
    // Back, then Next with two sectors per cluster, on the same parser.
    parser.ParseAdvanced(AdvancedFat16::kTable, 2);
    const std::map<std::string, int> names = namesOf(parser);
    EXPECT_EQ(names.count("FAR.TXT"), 0u);
    ASSERT_EQ(names.count("NEAR.TXT"), 1u);
    EXPECT_EQ(names.at("NEAR.TXT"), 1);
}

TEST(FatAdvancedRebuildTest, HostileBytesEndWithoutAFault)
{
    // Bytes that pass the slot tests everywhere: every slot a live folder
    // pointing at some cluster of the volume, every table entry a link.
    AdvancedFat16 volume;
    for (std::size_t at = AdvancedFat16::kData; at + 32 <= volume.bytes.size(); at += 32) {
        const UINT32 target = static_cast<UINT32>(2 + (at / 32 * 7919) % 8000);
        volume.slot(at, 0, at % 512 == 0 ? "." : "LOOP", 0x10, target, 0);
    }
    for (UINT32 c = 2; c < 8192; ++c)
        volume.link(c, static_cast<UINT16>(2 + (c * 31) % 8000));
    RebuiltFat16 rebuilt(volume);
    Fat16Class& parser = rebuilt.parser;
    // Each slot is recorded at most once: no more records than slots.
    EXPECT_LE(parser.entries.size(), 2 + (volume.bytes.size() - AdvancedFat16::kRoot) / 32);
    EXPECT_GT(parser.entries.size(), 1000u);
}

TEST(FatAdvancedRebuildTest, EachDirectoryClusterIsReadOnceHoweverManyFoldersNameIt)
{
    // FAT32 without a boot sector, 8 sectors per cluster: cluster 2 at the
    // volume's start, the table at 0x200. Every slot a folder naming one
    // of a few clusters whose chains loop through the same few.
    constexpr std::size_t kVolume = 4u << 20;
    constexpr std::size_t kCluster = 4096;
    std::vector<std::uint8_t> bytes(kVolume, 0);
    for (std::size_t at = 0; at + 32 <= kVolume; at += 32) {
        Slot slot(at % kCluster == 0 ? "." : "LOOP", 0x10);
        slot.put16(26, static_cast<UINT16>(10 + at / 32 % 8)).put16(28, 0).put16(30, 0);
        std::memcpy(&bytes[at], slot.b.data(), 32);
    }
    const BYTE table[] = {0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F};
    std::memcpy(&bytes[0x200], table, sizeof table);
    for (UINT32 c = 10; c < 18; ++c) {
        const UINT32 next = 10 + (c - 10 + 1) % 8;
        std::memcpy(&bytes[0x200 + 4 * c], &next, 4);
    }
    MemoryDiskReader reader(bytes);
    reader.Open(CString(L""));
    Fat32Class parser;
    parser.reader = &reader;
    parser.volume.sizeText = L"4";
    parser.ParseAdvanced(0x200, 8);
    ASSERT_GT(parser.entries.size(), 1000u);
    // The scan and the rebuild read the volume in large pieces; the walks
    // read each of the eight folder clusters once, not once per folder
    // slot that names it (some 130000 of them).
    EXPECT_LT(reader.reads, 2000);
}

} // namespace
