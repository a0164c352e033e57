// Volumes with one structure broken whose other records still hold the
// tree: the root folder's record, a record whose update sequence makes no
// sense, the $MFT record's runs, the boot sector's geometry, the record
// size the first headers give. Each mode the damage touches lists the tree
// the intact volume lists and saves the same bytes.
#include "ntfs_test_volume.h"

#include "filesystems/ntfs/boot_sector.h"
#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>

namespace {

using namespace ntfs_test;
using Bytes = std::vector<std::uint8_t>;

struct Geometry {
    std::size_t mft = 0;
    std::size_t record = 0;
    std::uint64_t mftCluster = 0;
};

Geometry geometryOf(const Bytes& volume)
{
    const NtfsBootSector boot = NtfsBootSector::Parse(ByteView(volume.data(), 512));
    return Geometry{static_cast<std::size_t>(boot.mftCluster * boot.ClusterBytes()),
                    static_cast<std::size_t>(boot.RecordBytes()), boot.mftCluster};
}

// The $MFT record's run list becomes one run of 2^48 clusters (2^60 bytes
// of 4 KiB clusters) from the MFT's own cluster, and its sizes say 2^60
// bytes; the last VCN stays as it was or, with `lastVcnToo`, agrees with
// the run, so that nothing but the volume's end bounds the MFT. The
// attribute grows to hold the run.
void mftClaims2To60Bytes(Bytes& volume, bool lastVcnToo)
{
    const Geometry g = geometryOf(volume);
    MftRecord record;
    record.Load(volume.data() + g.mft);
    std::vector<std::uint8_t> fixed(record.bytes.begin(), record.bytes.begin() + 1024);
    const std::size_t data = AttributeAt(volume, g.mft, 0x80) - g.mft;
    const std::size_t length = fixed[data + 4] | (fixed[data + 5] << 8);
    const std::size_t runs = fixed[data + 32] | (fixed[data + 33] << 8);
    const std::size_t used = fixed[24] | (fixed[25] << 8);
    std::vector<std::uint8_t> run = {0x17, 0, 0, 0, 0, 0, 0, 1, static_cast<std::uint8_t>(g.mftCluster), 0};
    const std::size_t grown = (runs + run.size() + 7) / 8 * 8;
    ASSERT_LT(g.mftCluster, 0x80u);
    ASSERT_LE(used + grown - length, 1024u - 8);
    std::copy_backward(fixed.begin() + static_cast<std::ptrdiff_t>(data + length),
                       fixed.begin() + static_cast<std::ptrdiff_t>(used),
                       fixed.begin() + static_cast<std::ptrdiff_t>(used + grown - length));
    run.resize(grown - runs, 0);
    std::copy(run.begin(), run.end(), fixed.begin() + static_cast<std::ptrdiff_t>(data + runs));
    Put(fixed, data + 4, grown, 4);
    Put(fixed, 24, used + grown - length, 4);
    for (const std::size_t size : {40u, 48u, 56u})
        Put(fixed, data + size, std::uint64_t{1} << 60, 8);
    if (lastVcnToo)
        Put(fixed, data + 24, (std::uint64_t{1} << 48) - 1, 8);
    StoreFixedRecord(volume, g.mft, std::move(fixed));
}

// A 16-bit header field of the record of `path`.
void putInRecordOf(Bytes& volume, const wchar_t* path, std::size_t field, std::uint16_t value)
{
    MemoryVolume pristine(volume);
    const INT64 index = pristine.IndexOf(path);
    ASSERT_GT(index, 0);
    Put(volume, pristine.parser.entries[static_cast<std::size_t>(index)].recordPos + field, value, 2);
}

struct DamageCase {
    const char* name;
    const char* script;
    const char* volume;
    const wchar_t* sizeText;
    std::function<void(Bytes&)> damage;
    std::vector<ScanMode> modes;
    // Part of the note the parse leaves; none: no note.
    const wchar_t* note;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

const DamageCase kCases[] = {
    {"RootRecordZeroed", "ntfs_images.sh", "ntfs-volume.raw", L"64",
     [](Bytes& b) {
         const Geometry g = geometryOf(b);
         std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(g.mft + 5 * g.record), g.record, 0);
     },
     {kScanModeStandard, kScanModeDeep}, nullptr},
    {"RootRecordWithAnImpossibleFixupCount", "ntfs_images.sh", "ntfs-volume.raw", L"64",
     [](Bytes& b) {
         const Geometry g = geometryOf(b);
         Put(b, g.mft + 5 * g.record + 6, 0xFFFF, 2);
     },
     {kScanModeStandard, kScanModeDeep}, nullptr},
    // A folder's record rather than the root's: the deep scan keeps it,
    // which a stand-in for a lost root cannot make up for. Its update
    // sequence's count, or its place, makes no sense.
    {"FolderRecordWithAnImpossibleFixupCount", "ntfs_images.sh", "ntfs-volume.raw", L"64",
     [](Bytes& b) { putInRecordOf(b, L"docs", 6, 0xFFFF); }, {kScanModeStandard, kScanModeDeep}, nullptr},
    {"FolderRecordWithItsUpdateSequenceOutsideTheRecord", "ntfs_images.sh", "ntfs-volume.raw", L"64",
     [](Bytes& b) { putInRecordOf(b, L"docs", 4, 0xFFFF); }, {kScanModeStandard, kScanModeDeep}, nullptr},
    {"MftDataClaims2To60Bytes", "ntfs_images.sh", "ntfs-volume.raw", L"64",
     [](Bytes& b) { mftClaims2To60Bytes(b, false); }, {kScanModeStandard, kScanModeAdvanced}, nullptr},
    // The walk runs on to the volume's end and meets the mirror's copies of
    // the first records there: they are not the records at those places.
    {"MftDataAndVcnsClaim2To60Bytes", "ntfs_images.sh", "ntfs-volume.raw", L"64",
     [](Bytes& b) { mftClaims2To60Bytes(b, true); }, {kScanModeStandard, kScanModeAdvanced}, nullptr},
    {"BootSectorSays1024ByteSectorsOf4096", "ntfs_sector_sizes.sh", "ntfs-sector-4096.raw", L"32",
     [](Bytes& b) { Put(b, 0x0B, 1024, 2); }, {kScanModeStandard, kScanModeDeep}, L"4096-byte sectors"},
    // Here the sectors per cluster are wrong, not the sector size.
    {"BootSectorSaysTwoSectorsPerClusterOfEight", "ntfs_images.sh", "ntfs-volume.raw", L"64",
     [](Bytes& b) { b[0x0D] = 2; }, {kScanModeStandard}, L"512-byte sectors and 4096-byte clusters"},
    {"BootSectorsGoneAndFirstHeadersClaim4096ByteRecords", "ntfs_images.sh", "ntfs-volume.raw", L"64",
     [](Bytes& b) {
         const Geometry g = geometryOf(b);
         std::fill_n(b.begin(), 512, 0);
         std::fill_n(b.end() - 512, 512, 0);
         for (std::size_t n = 0; n < 4; ++n) {
             Put(b, g.mft + n * g.record + 28, 4096, 4);
             Put(b, g.mft + n * g.record + 6, 9, 2);
         }
     },
     {kScanModeStandard, kScanModeDeep}, nullptr},
};

// A parse in `mode` as the parse thread (standard, deep) or the
// advanced-options page and the results page (advanced: the first
// candidate, the first cluster value) run it.
void parseIn(ntfs& parser, readWriteInterface& reader, const wchar_t* sizeText, ScanMode mode)
{
    if (mode != kScanModeAdvanced) {
        Parse(parser, reader, 0, sizeText, mode);
        return;
    }
    ASSERT_TRUE(ParseFirstCandidate(parser, reader, 0, sizeText).has_value());
}

// What a parse lists and saves: the listing, each saved file's bytes by
// its path in the save, how many could not be written whole.
struct Result {
    std::string listing;
    std::map<std::string, Bytes> saved;
    std::size_t failed = 0;
    CString note;
    std::size_t notListedWhole = 0;
};

Result parseAndSave(Bytes bytes, const wchar_t* sizeText, ScanMode mode)
{
    MemoryDiskReader reader(bytes);
    ntfs parser;
    Result result;
    parseIn(parser, reader, sizeText, mode);
    result.note = parser.memoryNote;
    result.notListedWhole = parser.CountNotListedWhole();
    result.listing = ntfs_listing::Format(ntfs_listing::Walk(parser));
    fixtures::TempDir out("ntfs-damaged");
    const auto report = ntfs_listing::SaveAll(parser, out.path());
    result.failed = report.failed;
    for (const auto& [index, path] : report.pathOf)
        result.saved[path.substr(out.path().size())] = fixtures::ReadFileBytes(path);
    return result;
}

class NtfsDamagedVolumeTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(NtfsDamagedVolumeTest, ListsAndSavesWhatTheIntactVolumeDoes)
{
    const DamageCase& c = GetParam();
    ASSERT_FALSE(fixtures::Ensure(c.script).empty());
    const Bytes pristine = fixtures::ReadFileBytes(fixtures::Path(c.volume));
    Bytes damaged = pristine;
    c.damage(damaged);
    for (const ScanMode mode : c.modes) {
        SCOPED_TRACE(static_cast<int>(mode));
        const Result intact = parseAndSave(pristine, c.sizeText, mode);
        ASSERT_GT(std::count(intact.listing.begin(), intact.listing.end(), '\n'), 20);
        const Result result = parseAndSave(damaged, c.sizeText, mode);
        EXPECT_EQ(result.listing, intact.listing);
        EXPECT_EQ(result.failed, intact.failed);
        EXPECT_EQ(result.notListedWhole, 0u);
        ASSERT_EQ(result.saved.size(), intact.saved.size());
        for (const auto& [path, bytes] : intact.saved) {
            // The boot sector's file and the MFT's hold the damage.
            const std::string name = path.substr(path.rfind('/') + 1);
            if (name == "$Boot" || name == "$MFT")
                continue;
            const auto found = result.saved.find(path);
            ASSERT_NE(found, result.saved.end()) << path;
            EXPECT_TRUE(found->second == bytes) << path;
        }
        if (c.note == nullptr)
            EXPECT_TRUE(result.note.IsEmpty()) << WideToUtf8(result.note.str());
        else
            EXPECT_NE(result.note.str().find(c.note), std::wstring::npos) << WideToUtf8(result.note.str());
    }
}

INSTANTIATE_TEST_SUITE_P(Damage, NtfsDamagedVolumeTest, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
