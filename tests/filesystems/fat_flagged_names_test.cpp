// FAT16 and FAT32 volumes whose root holds read-only, hidden, system and
// attribute-less files, and names that fit 8.3 in lower case (one short
// slot with its case bits), parsed in standard and advanced mode as the
// results page parses them: the tree lists, counts, searches and saves
// every file of the root as below it, each name in the case fls shows,
// each saved file with icat's bytes.
#include "fat_test_volume.h"
#include "sleuthkit_oracle.h"
#include "support/fixtures.h"

#include "bench/parse_host.h"
#include "filesystems/dispatch/fat_volume_parser.h"
#include "filesystems/dispatch/name_search.h"
#include "imaging/app_shared_state.h"
#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <string>

namespace {

using namespace fat_test;

// A listed path as fls prints it, letter case kept: a short folder name
// without its padding, a deleted short name's mark U+FFE5 as '_'.
std::string AsFls(const std::wstring& path)
{
    std::wstring out;
    for (std::size_t at = 0; at <= path.size();) {
        std::size_t slash = path.find(L'/', at);
        if (slash == std::wstring::npos)
            slash = path.size();
        std::wstring name = path.substr(at, slash - at);
        while (!name.empty() && name.back() == L' ')
            name.pop_back();
        if (!name.empty() && name[0] == 0xFFE5)
            name[0] = L'_';
        out += (out.empty() ? L"" : L"/") + name;
        at = slash + 1;
    }
    return WideToUtf8(out);
}

struct FlaggedCase {
    const char* name;
    const char* image;
    FatWidth width;
    ScanMode mode;
};

const FlaggedCase kCases[] = {
    {"Fat16Standard", "fat16-flagged.raw", FatWidth::Fat16, kScanModeStandard},
    {"Fat32Standard", "fat32-flagged.raw", FatWidth::Fat32, kScanModeStandard},
    {"Fat16Advanced", "fat16-flagged.raw", FatWidth::Fat16, kScanModeAdvanced},
    {"Fat32Advanced", "fat32-flagged.raw", FatWidth::Fat32, kScanModeAdvanced},
};

class HitNames : public NameSearchSink {
public:
    std::set<std::string> leaves;
    void Hit(LPARAM /*data*/, const CString& path) override
    {
        // FAT16 keeps a short extension's padding (NOTE.md and a blank).
        std::wstring leaf = path.str();
        leaf.erase(0, leaf.rfind(L'\\') + 1);
        while (!leaf.empty() && leaf.back() == L' ')
            leaf.pop_back();
        leaves.insert(WideToUtf8(leaf));
    }
};

class FatFlaggedNamesTest : public ::testing::TestWithParam<FlaggedCase> {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(fixtures::Ensure("fat_flagged_names_images.sh").empty());
        AppState().g_driveFormatted = 0;
        m_file = std::make_unique<MappedFile>(Raw());
        ASSERT_NE(m_file->data(), nullptr);
        m_reader = std::make_unique<MemoryDiskReader>(m_file->data(), m_file->size());
        m_adaptor = std::make_unique<FatVolumeParser>(GetParam().width);
        VolumeInfo volume;
        volume.fileSystem = GetParam().width == FatWidth::Fat16 ? L"FAT16" : L"FAT32";
        volume.startSector = 0;
        volume.sizeText = GetParam().width == FatWidth::Fat16 ? L"8" : L"36";
        m_host.Wire(*m_adaptor, m_reader.get(), volume);
        if (GetParam().mode == kScanModeAdvanced) {
            // As the advanced-options page searches and the parse tool
            // chooses by default: the first table, the boot sector's
            // cluster size.
            const std::atomic<BYTE> stopAll{0};
            const CandidateSearchResult found = m_adaptor->SearchCandidates(3, stopAll);
            ASSERT_GE(found.candidates, 1);
            ASSERT_TRUE(found.hasBootClusterValue);
            CandidateChoice choice;
            choice.candidate = 0;
            choice.clusterValue = found.bootClusterValue;
            m_adaptor->ChooseCandidate(choice);
        }
        ASSERT_EQ(m_host.Parse(*m_adaptor, GetParam().mode).outcome, ParseOutcome::Completed);
        for (const parse_tool::ListedItem& item : m_host.ExpandAndList())
            m_listed.emplace(AsFls(item.path), item);
        for (const sleuthkit::FlsLine& line : sleuthkit::Fls(Raw())) {
            if ((line.metaType == 'r' || line.metaType == 'd') &&
                line.path.find("(Volume Label Entry)") == std::string::npos)
                m_fls[line.path] = line;
        }
    }
    void TearDown() override { AppState().g_driveFormatted = 0; }
    std::string Raw() const { return fixtures::Path(GetParam().image); }

    std::unique_ptr<MappedFile> m_file;
    std::unique_ptr<MemoryDiskReader> m_reader;
    std::unique_ptr<FatVolumeParser> m_adaptor;
    parse_tool::ParseHost m_host{nullptr};
    std::map<std::string, parse_tool::ListedItem> m_listed;
    std::map<std::string, sleuthkit::FlsLine> m_fls;
};

TEST_P(FatFlaggedNamesTest, RootFilesOfEveryAttributeAreListedInTheirCase)
{
    ASSERT_EQ(m_fls.size(), 10u);
    for (const char* path : {"readme.txt", "lowbase.TXT", "UPEXT.txt", "report_1.txt", "All Flags.txt", "lowdir",
                             "lowdir/NOTE.md", "_one.txt"})
        EXPECT_EQ(m_fls.count(path), 1u) << path;
    // Every file and folder where fls has it, by the same name, the root's
    // files at the root level.
    for (const auto& [path, line] : m_fls) {
        SCOPED_TRACE(path);
        const auto item = m_listed.find(path);
        ASSERT_NE(item, m_listed.end());
        EXPECT_EQ(item->second.facts.folder, line.metaType == 'd');
        EXPECT_EQ(item->second.facts.deleted, line.deleted);
        EXPECT_EQ(item->second.depth, static_cast<int>(std::count(path.begin(), path.end(), '/')));
    }
    // The name keeps its deleted mark; the rest follows the case bits.
    const auto gone = m_listed.find("_one.txt");
    ASSERT_NE(gone, m_listed.end());
    EXPECT_EQ(gone->second.facts.name, CString(L"\xFFE5one.txt"));
    if (GetParam().mode == kScanModeStandard) {
        EXPECT_EQ(m_listed.size(), m_fls.size());
        EXPECT_EQ(m_host.CountEntries(), m_fls.size());
    }
}

TEST_P(FatFlaggedNamesTest, RootFilesAreSearchedAndSavedWithIcatsBytes)
{
    NamePattern everything;
    ASSERT_TRUE(everything.Compile(CString(L".")));
    HitNames hits;
    ASSERT_TRUE(SearchTreeNames(m_host.Tree(), *m_adaptor, everything, hits));

    fixtures::TempDir out("fat-flagged");
    const parse_tool::SaveReport report = m_host.SaveAll(out.path(), true);
    EXPECT_EQ(report.failed, 0u);
    std::size_t compared = 0;
    for (const auto& [path, line] : m_fls) {
        if (line.metaType != 'r')
            continue;
        SCOPED_TRACE(path);
        // The search tests the names the tree shows (U+FFE5 for fls's '_').
        const std::string leaf = path.substr(path.rfind('/') + 1);
        EXPECT_EQ(hits.leaves.count(line.deleted ? WideToUtf8(L"\xFFE5") + leaf.substr(1) : leaf), 1u);
        if (line.deleted)
            continue;
        const auto item = m_listed.find(path);
        ASSERT_NE(item, m_listed.end());
        const auto saved = report.pathOf.find(item->second.data);
        ASSERT_NE(saved, report.pathOf.end());
        // Saved under the name fls shows, in its folder.
        EXPECT_EQ(saved->second, out / path);
        EXPECT_EQ(fixtures::ReadFileBytes(saved->second), sleuthkit::Icat(Raw(), line.inode, ""));
        ++compared;
    }
    EXPECT_EQ(compared, 8u);
}

INSTANTIATE_TEST_SUITE_P(Volumes, FatFlaggedNamesTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FlaggedCase>& c) { return std::string(c.param.name); });

} // namespace
