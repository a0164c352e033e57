// Advanced mode on NTFS: the search for MFTs over a volume whose boot
// sector no longer locates its MFT, and the tree rebuilt from the MFT the
// user chose. The fixture volume gets 16 MiB more room, where a copy of
// its first MFT records is placed; the copy's $DATA runs lead to the
// original MFT's clusters, so either candidate gives the whole tree.
#include "ntfs_test_volume.h"

#include "filesystems/dispatch/candidate_search.h"
#include "filesystems/ntfs/boot_sector.h"

#include <gtest/gtest.h>

#include <functional>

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
