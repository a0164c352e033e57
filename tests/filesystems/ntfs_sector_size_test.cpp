// NTFS volumes whose sectors are 1024, 2048 or 4096 bytes (and whose MFT
// records are as large as a sector), made by mkntfs and placed in an MBR
// partition: every mode lists the tree fls lists and saves the bytes icat
// reads, the file whose data lies past the volume's first half included;
// also when the boot sector is gone and the record size comes from the
// records themselves.
#include "ntfs_test_volume.h"

#include "imaging/file_read_seek_vhdx.h"
#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

using namespace ntfs_test;

constexpr INT64 kStartSector = 2048;
// As the partition-table scan gives the size of the 32 MiB partition.
constexpr const wchar_t* kSizeText = L"32   MB";

struct SectorCase {
    int sectorBytes;
    ScanMode mode;
    // The boot sector's "NTFS" is wiped: the volume is read from memory
    // and its records are found by a scan.
    bool bootWiped;
};

std::string caseName(const SectorCase& c)
{
    const char* mode = c.mode == kScanModeStandard ? "Standard" : c.mode == kScanModeDeep ? "Deep" : "Advanced";
    return "Sector" + std::to_string(c.sectorBytes) + mode + (c.bootWiped ? "NoBootSector" : "");
}

std::string volumeImage(int sectorBytes) { return fixtures::Path("ntfs-sector-" + std::to_string(sectorBytes) + ".raw"); }

class NtfsSectorSizeTest : public ::testing::TestWithParam<SectorCase> {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(fixtures::Ensure("ntfs_sector_sizes.sh").empty());
        const SectorCase& c = GetParam();
        if (c.bootWiped) {
            m_bytes = fixtures::ReadFileBytes(volumeImage(c.sectorBytes));
            ASSERT_GT(m_bytes.size(), 512u);
            std::memset(m_bytes.data() + 3, 0, 4);
            m_reader = std::make_unique<MemoryDiskReader>(m_bytes);
        } else {
            m_reader = std::make_unique<FileReadSeekVHDX>();
            const std::string disk = "ntfs-sector-disk-" + std::to_string(c.sectorBytes) + ".vhdx";
            ASSERT_TRUE(m_reader->Open(CString(Utf8ToWide(fixtures::Path(disk)))));
        }
        const INT64 start = c.bootWiped ? 0 : kStartSector;
        if (c.mode != kScanModeAdvanced) {
            Parse(m_parser, *m_reader, start, kSizeText, c.mode);
            return;
        }
        // As the advanced-options page searches and the results page
        // parses from the first candidate with the first cluster value.
        ASSERT_EQ(ParseFirstCandidate(m_parser, *m_reader, start, kSizeText), ParseOutcome::Completed);
    }

    std::vector<std::uint8_t> m_bytes;
    std::unique_ptr<readWriteInterface> m_reader;
    ntfs m_parser;
};

std::wstring lastName(const std::string& path) { return Utf8ToWide(path.substr(path.rfind('/') + 1)); }

TEST_P(NtfsSectorSizeTest, ListingMatchesFls)
{
    const SectorCase& c = GetParam();
    const auto fls = FlsByInode(volumeImage(c.sectorBytes));
    ASSERT_GT(fls.size(), 20u);
    const auto items = ntfs_listing::Walk(m_parser);
    // Deep mode shows records where the scan found them, and $MFTMirr's
    // copies of the first records as well.
    std::multimap<std::uint64_t, const ntfs_listing::Item*> ours;
    for (const auto& item : items) {
        if (item.index == m_parser.orphanIndex)
            continue;
        const NtfsEntry& entry = m_parser.entries[static_cast<std::size_t>(item.index)];
        ASSERT_TRUE(entry.hasRecordNumber) << sleuthkit::AsFlsShows(item.path);
        ours.emplace(entry.recordNumber, &item);
    }
    for (const auto& [record, item] : ours)
        EXPECT_NE(fls.find(record), fls.end()) << "not in fls: " << sleuthkit::AsFlsShows(item->path);

    for (const auto& [inode, file] : fls) {
        // Entry 0 ($MFT) is never shown: index 0 means "no entry".
        if (inode == 0)
            continue;
        SCOPED_TRACE(*file.paths.begin());
        const auto [first, last] = ours.equal_range(inode);
        ASSERT_NE(first, last);
        const ntfs_listing::Item& item = *first->second;
        EXPECT_EQ(item.directory, file.metaType == 'd');
        EXPECT_EQ(item.deleted, file.deleted);
        if (c.mode == kScanModeDeep) {
            EXPECT_EQ(item.name, lastName(*file.paths.begin()));
        } else {
            EXPECT_EQ(file.paths.count(sleuthkit::AsFlsShows(item.path)), 1u) << sleuthkit::AsFlsShows(item.path);
        }
    }
    // Nothing of this clean volume is an orphan, except in deep mode,
    // where ORPHAN_ENTRY holds everything.
    if (c.mode != kScanModeDeep) {
        EXPECT_TRUE(m_parser.ChildEntries(m_parser.orphanIndex).empty());
    }
}

TEST_P(NtfsSectorSizeTest, SavedFilesMatchIcat)
{
    const SectorCase& c = GetParam();
    const std::string image = volumeImage(c.sectorBytes);
    fixtures::TempDir out("ntfs-sector-save");
    const auto report = ntfs_listing::SaveAll(m_parser, out.path());
    EXPECT_EQ(report.failed, 0u);
    std::map<std::uint64_t, std::string> savedByRecord;
    for (const auto& [index, path] : report.pathOf)
        savedByRecord.emplace(m_parser.entries[static_cast<std::size_t>(index)].recordNumber, path);
    std::set<std::string> compared;
    for (const auto& [inode, file] : FlsByInode(image)) {
        if (file.metaType != 'r' || inode == 0 || file.unnamedData.empty())
            continue;
        // A folder's save leaves out the bad-cluster file (deep mode has
        // every file in a folder); a wiped boot sector is no longer
        // what icat reads of the pristine volume.
        const std::string& path = *file.paths.begin();
        if ((c.mode == kScanModeDeep && path == "$BadClus") || (c.bootWiped && path == "$Boot"))
            continue;
        SCOPED_TRACE(*file.paths.begin());
        const auto saved = savedByRecord.find(inode);
        ASSERT_NE(saved, savedByRecord.end());
        const auto expected = sleuthkit::Icat(image, inode, file.unnamedData);
        const auto got = fixtures::ReadFileBytes(saved->second);
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
        compared.insert(*file.paths.begin());
    }
    // The file past the volume's first half, a deleted one, the
    // resident one.
    for (const char* path : {"a/b/far.bin", "a/gone.bin", "small.txt", "a/mid.bin"})
        EXPECT_EQ(compared.count(path), 1u) << path;
}

INSTANTIATE_TEST_SUITE_P(Volumes, NtfsSectorSizeTest,
                         ::testing::Values(SectorCase{1024, kScanModeStandard, false},
                                           SectorCase{2048, kScanModeStandard, false},
                                           SectorCase{4096, kScanModeStandard, false},
                                           SectorCase{1024, kScanModeDeep, false},
                                           SectorCase{2048, kScanModeDeep, false},
                                           SectorCase{4096, kScanModeDeep, false},
                                           SectorCase{1024, kScanModeAdvanced, false},
                                           SectorCase{2048, kScanModeAdvanced, false},
                                           SectorCase{4096, kScanModeAdvanced, false},
                                           SectorCase{4096, kScanModeStandard, true},
                                           SectorCase{4096, kScanModeDeep, true},
                                           SectorCase{2048, kScanModeAdvanced, true}),
                         [](const auto& param) { return caseName(param.param); });

} // namespace
