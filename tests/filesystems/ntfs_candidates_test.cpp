// Advanced mode on NTFS: the search for MFTs over a volume whose boot
// sector no longer locates its MFT, and the tree rebuilt from the MFT the
// user chose. The fixture volume gets 16 MiB more room, where a copy of
// its first MFT records is placed; the copy's $DATA runs lead to the
// original MFT's clusters, so either candidate gives the whole tree.
#include "ntfs_test_volume.h"

#include "filesystems/dispatch/candidate_search.h"
#include "filesystems/ntfs/boot_sector.h"
#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using namespace ntfs_test;

constexpr std::size_t kRecordBytes = 1024;
constexpr std::size_t kGrownBytes = 80u << 20;
// The copy's place, in the added room (a later 10 MiB chunk than the MFT).
constexpr std::size_t kCopyAt = 70u << 20;
constexpr std::size_t kCopiedRecords = 16;

std::size_t mftOffset(const std::vector<std::uint8_t>& volume)
{
    const NtfsBootSector boot = NtfsBootSector::Parse(ByteView(volume.data(), 512));
    return static_cast<std::size_t>(boot.mftCluster * boot.ClusterBytes());
}

// The fixture grown by 16 MiB, with the MFT's first records copied there
// and the boot sector's MFT cluster pointing at nothing.
std::vector<std::uint8_t> damagedWithCopy()
{
    std::vector<std::uint8_t> bytes = PristineVolume();
    const std::size_t mft = mftOffset(bytes);
    bytes.resize(kGrownBytes, 0);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(mft), kCopiedRecords * kRecordBytes,
                bytes.begin() + static_cast<std::ptrdiff_t>(kCopyAt));
    Put(bytes, 0x30, 0x7FFFFF, 8);
    return bytes;
}

struct AdvancedRun {
    explicit AdvancedRun(std::vector<std::uint8_t> volume) : bytes(std::move(volume)), reader(bytes)
    {
        parser.reader = &reader;
        parser.volume.sizeText = L"80 MB";
    }
    CandidateSearchResult Search(INT64 maxFind)
    {
        const std::atomic<BYTE> stopAll{0};
        return adaptor.SearchCandidates(maxFind, stopAll);
    }
    ParseResult ParseFrom(INT64 candidate, int clusterValue)
    {
        CandidateChoice choice;
        choice.candidate = candidate;
        choice.clusterValue = clusterValue;
        adaptor.ChooseCandidate(choice);
        return adaptor.Parse(kScanModeAdvanced);
    }
    std::vector<std::uint8_t> bytes;
    MemoryDiskReader reader;
    ntfs parser;
    NtfsVolumeParser adaptor{parser};
};

class NtfsCandidateTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(fixtures::Ensure("ntfs_images.sh").empty()); }
};

TEST_F(NtfsCandidateTest, BothMftsAreFoundAndEitherRebuildsTheTree)
{
    MemoryVolume standard(PristineVolume());
    const std::string expected = ntfs_listing::Format(ntfs_listing::Walk(standard.parser));
    const std::size_t clusterSectors = standard.parser.clusterBytes / 512;

    AdvancedRun run(damagedWithCopy());
    // The boot sector's own MFT is gone: the standard parse finds the MFT
    // only by its fallback scan, which the copy must not confuse.
    ASSERT_EQ(run.Search(3).candidates, 2);
    ASSERT_EQ(run.parser.candidates.size(), 2u);
    EXPECT_EQ(run.parser.candidates[0].recordPos, mftOffset(PristineVolume()));
    EXPECT_EQ(run.parser.candidates[1].recordPos, kCopyAt);
    for (INT64 candidate : {0, 1}) {
        SCOPED_TRACE(candidate);
        EXPECT_EQ(run.ParseFrom(candidate, static_cast<int>(clusterSectors)).outcome, ParseOutcome::Completed);
        EXPECT_EQ(run.parser.mftReady, 1);
        EXPECT_EQ(ntfs_listing::Format(ntfs_listing::Walk(run.parser)), expected);
    }
    // The lists the page shows for them.
    const CandidateLists lists = MakeCandidateLists(RowOf(ParserKind::Ntfs), run.Search(3));
    EXPECT_EQ(lists.candidates, (std::vector<CString>{L"MFT_ENTRY:0", L"MFT_ENTRY:1"}));
    EXPECT_EQ(lists.clusters, (std::vector<CString>{L"8", L"4", L"2", L"16", L"32", L"64"}));
    EXPECT_EQ(lists.box, CString(L"Number of MFT-ENTRY found = 2 . Please select the choice from combo box and click "
                                 L"Parse button to proceed."));
}

TEST_F(NtfsCandidateTest, NoCandidateIndexOutsideTheListIsUsed)
{
    AdvancedRun run(damagedWithCopy());
    ASSERT_EQ(run.Search(3).candidates, 2);
    for (INT64 candidate : {INT64{-1}, INT64{2}, INT64{1} << 40}) {
        SCOPED_TRACE(candidate);
        EXPECT_FALSE(run.parser.UseMftCandidate(candidate));
        EXPECT_EQ(run.ParseFrom(candidate, 8).outcome, ParseOutcome::Completed);
        EXPECT_TRUE(ntfs_listing::Walk(run.parser).empty());
    }
}

// What the copy region holds, and how many MFTs the search then reports.
struct SearchCase {
    const char* name;
    std::function<void(std::vector<std::uint8_t>& volume, std::size_t mft)> change;
    INT64 maxFind;
    INT64 expected;
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

void copyRecord(std::vector<std::uint8_t>& volume, std::size_t from, std::size_t to)
{
    std::copy_n(volume.begin() + static_cast<std::ptrdiff_t>(from), kRecordBytes,
                volume.begin() + static_cast<std::ptrdiff_t>(to));
}

const SearchCase kSearchCases[] = {
    {"OneMftInTheFirstChunkStopsAtOne", [](auto&, std::size_t) {}, 1, 1},
    {"ThreeWantedOnTwoSearchesTheWholeVolume", [](auto&, std::size_t) {}, 3, 2},
    // $MFTMirr's record seven records before a $Boot record.
    {"MirrorBeforeBootIsNoCandidate",
     [](auto& volume, std::size_t mft) { copyRecord(volume, mft + kRecordBytes, kCopyAt); }, 3, 1},
    // A record between them that is no valid record.
    {"BrokenRecordBetweenLosesTheCopy",
     [](auto& volume, std::size_t) { std::memcpy(volume.data() + kCopyAt + 3 * kRecordBytes, "BAAD", 4); }, 3, 1},
    {"UpdateSequenceOffsetBeyondTheSectorLosesTheCopy",
     [](auto& volume, std::size_t) { Put(volume, kCopyAt + 3 * kRecordBytes + 4, 512, 2); }, 3, 1},
};

class NtfsCandidateSearchTest : public ::testing::TestWithParam<SearchCase> {
protected:
    void SetUp() override { ASSERT_FALSE(fixtures::Ensure("ntfs_images.sh").empty()); }
};

TEST_P(NtfsCandidateSearchTest, CountsTheMftsFound)
{
    std::vector<std::uint8_t> bytes = damagedWithCopy();
    GetParam().change(bytes, mftOffset(PristineVolume()));
    AdvancedRun run(std::move(bytes));
    EXPECT_EQ(run.Search(GetParam().maxFind).candidates, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Volumes, NtfsCandidateSearchTest, ::testing::ValuesIn(kSearchCases),
                         [](const auto& param) { return std::string(param.param.name); });

// A $Boot record among the first seven records found has nothing seven
// places before it; a volume that claims no size is not searched.
TEST_F(NtfsCandidateTest, BootRecordFirstAndNoSize)
{
    const std::vector<std::uint8_t>& pristine = PristineVolume();
    std::vector<std::uint8_t> bytes(1u << 20, 0);
    std::copy_n(pristine.begin() + static_cast<std::ptrdiff_t>(mftOffset(pristine) + 7 * kRecordBytes), kRecordBytes,
                bytes.begin() + 4096);
    MemoryDiskReader reader(bytes);
    for (const wchar_t* size : {L"1", L"0", L"none"}) {
        SCOPED_TRACE(std::wstring(size).size());
        ntfs parser;
        parser.reader = &reader;
        parser.volume.sizeText = size;
        std::atomic<BYTE> stopAll{0};
        EXPECT_EQ(NtfsVolumeParser(parser).SearchCandidates(3, stopAll).candidates, 0);
        EXPECT_TRUE(parser.candidates.empty());
        if (size[0] == L'1') {
            ASSERT_EQ(parser.entries.size(), 1u);
            EXPECT_EQ(parser.entries[0].name, CString(L"$Boot"));
        }
    }
}

// A volume of 16 KiB clusters (a size the page's list lacks) whose boot
// sector and its backup are gone, parsed from its MFT with each cluster
// value: the $MFT record's own runs put it in place only at 16 KiB, so
// every value gives the volume's tree and icat's bytes, and a value that
// differs is named in the note.
struct ClusterValueCase {
    int clusterValue;
    bool noted;
};

void PrintTo(const ClusterValueCase& c, std::ostream* os) { *os << c.clusterValue; }

class NtfsCandidateClusterTest : public ::testing::TestWithParam<ClusterValueCase> {
protected:
    void SetUp() override { ASSERT_FALSE(fixtures::Ensure("ntfs_cluster_sizes.sh").empty()); }
    static std::string image() { return fixtures::Path("ntfs-cluster-16384.raw"); }
    static std::vector<std::uint8_t> bootSectorsGone()
    {
        std::vector<std::uint8_t> bytes = fixtures::ReadFileBytes(image());
        std::fill_n(bytes.begin(), 512, 0);
        std::fill_n(bytes.end() - 512, 512, 0);
        return bytes;
    }
    // icat's bytes of every regular file with unnamed data, by record.
    static const std::map<std::uint64_t, std::vector<std::uint8_t>>& icatFiles()
    {
        static const auto files = [] {
            std::map<std::uint64_t, std::vector<std::uint8_t>> read;
            for (const auto& [inode, file] : FlsByInode(image())) {
                if (file.metaType == 'r' && inode != 0 && !file.unnamedData.empty() &&
                    *file.paths.begin() != "$Boot")
                    read[inode] = sleuthkit::Icat(image(), inode, file.unnamedData);
            }
            return read;
        }();
        return files;
    }
};

TEST_P(NtfsCandidateClusterTest, TheMftRecordSettlesTheClusterSize)
{
    MemoryVolume standard(fixtures::ReadFileBytes(image()));
    const std::string expected = ntfs_listing::Format(ntfs_listing::Walk(standard.parser));
    ASSERT_GT(std::count(expected.begin(), expected.end(), '\n'), 20);

    AdvancedRun run(bootSectorsGone());
    run.parser.volume.sizeText = L"64";
    ASSERT_GE(run.Search(3).candidates, 1);
    EXPECT_EQ(run.ParseFrom(0, GetParam().clusterValue).outcome, ParseOutcome::Completed);
    EXPECT_EQ(run.parser.clusterBytes, 16384u);
    EXPECT_EQ(ntfs_listing::Format(ntfs_listing::Walk(run.parser)), expected);
    const std::wstring note = run.parser.memoryNote.str();
    EXPECT_EQ(note.find(L"16384-byte clusters") != std::wstring::npos, GetParam().noted) << WideToUtf8(note);

    fixtures::TempDir out("ntfs-cluster-advanced");
    const auto report = ntfs_listing::SaveAll(run.parser, out.path());
    EXPECT_EQ(report.failed, 0u);
    std::size_t compared = 0;
    for (const auto& [index, path] : report.pathOf) {
        const auto expectedBytes = icatFiles().find(run.parser.entries[static_cast<std::size_t>(index)].recordNumber);
        if (expectedBytes == icatFiles().end())
            continue;
        EXPECT_TRUE(fixtures::ReadFileBytes(path) == expectedBytes->second) << path;
        ++compared;
    }
    EXPECT_EQ(compared, icatFiles().size());
}

INSTANTIATE_TEST_SUITE_P(Values, NtfsCandidateClusterTest,
                         ::testing::Values(ClusterValueCase{8, true}, ClusterValueCase{2, true},
                                           ClusterValueCase{64, true}, ClusterValueCase{32, false}),
                         [](const auto& param) { return "SectorsPerCluster" + std::to_string(param.param.clusterValue); });

// The same volume whose MFT's first record is gone, with a copy of the
// MFT's first records elsewhere: the copy's runs lead to the MFT, but no
// record there shows where it starts, so no cluster size is borne out.
// The tree is read with the value chosen, and no file whose data lies
// outside its record is saved as whole, whether the value was right or
// not.
TEST_F(NtfsCandidateClusterTest, AClusterSizeNothingBearsOutSavesNothingAsWhole)
{
    std::vector<std::uint8_t> bytes = bootSectorsGone();
    const std::size_t mft = static_cast<std::size_t>(
        NtfsBootSector::Parse(ByteView(fixtures::ReadFileBytes(image()).data(), 512)).mftCluster * 16384);
    bytes.resize(kGrownBytes, 0);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(mft), kCopiedRecords * kRecordBytes,
                bytes.begin() + static_cast<std::ptrdiff_t>(kCopyAt));
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(mft), kRecordBytes, 0);
    for (const int clusterValue : {32, 8}) {
        SCOPED_TRACE(clusterValue);
        AdvancedRun run(bytes);
        ASSERT_GE(run.Search(3).candidates, 1);
        EXPECT_EQ(run.ParseFrom(0, clusterValue).outcome, ParseOutcome::Completed);
        EXPECT_NE(run.parser.memoryNote.str().find(L"could not be confirmed"), std::wstring::npos);
        fixtures::TempDir out("ntfs-cluster-unconfirmed");
        const auto report = ntfs_listing::SaveAll(run.parser, out.path());
        for (const auto& [index, path] : report.pathOf) {
            // Compared by the number the record gives itself: a wrong
            // cluster size reads records out of their places.
            const NtfsEntry& entry = run.parser.entries[static_cast<std::size_t>(index)];
            const auto expectedBytes = icatFiles().find(entry.recordNumber);
            if (entry.hasRecordNumber && expectedBytes != icatFiles().end() &&
                fixtures::ReadFileBytes(path) != expectedBytes->second) {
                EXPECT_EQ(report.notWhole.count(path), 1u) << path;
            }
        }
        // With the right value the bytes are right, but nothing said so.
        if (clusterValue == 32) {
            EXPECT_GT(report.failed, 5u);
        }
    }
}

TEST(CandidateSearchLimit, FromTheRecoveryModePagesField)
{
    const struct {
        const wchar_t* text;
        INT64 limit;
    } cases[] = {{L"", 3}, {L"0", 3}, {L"-4", 3}, {L"7", 7}, {L"12abc", 12}, {L"4294967297", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::wcslen(c.text)));
        EXPECT_EQ(CandidateSearchLimit(c.text), c.limit);
    }
}

} // namespace
