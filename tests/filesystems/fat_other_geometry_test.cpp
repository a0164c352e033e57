// `parse --mode advanced` on FAT volumes whose old geometry no boot sector
// names any more: formatted over with another cluster size, or with the
// boot sector and the first table zeroed. Whatever cluster value is given,
// each old file comes back with the bytes it was written with or is
// reported as not written whole; where the old folders or files of a known
// type tell the geometry, every file they hold comes back.
#include "parse_tool_run.h"
#include "support/fixtures.h"

#include "filesystems/fat/fat_directory_slot.h"
#include "filesystems/fat/fat_geometry_evidence.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Which of the old files must come back with their own bytes; every other
// one saved must be reported.
enum class Expect {
    EveryFile,
    // The format over took the old root's place: the files of its folders.
    FilesInFolders,
    // Without "formatted" the new table holds no old chain: the files of
    // one old cluster.
    OneClusterFiles,
    // Nothing on the volume tells its geometry: none (all are reported).
    NoFile,
};

struct GeometryCase {
    const char* name;
    const char* disk;
    // The volume before, and the folder of the files written to it.
    const char* original;
    const char* files;
    const char* options;
    Expect expect;
    // A folder (its path with a trailing "/") of old files whose data the
    // format over wrote its own tables and root directory on: each must
    // be reported.
    const char* overwritten = nullptr;
};

// The cluster values: the page's first (the new boot sector's, or the
// page's own first without one), or the old one given by hand.
const GeometryCase kCases[] = {
    {"Fat16OverLargerClusters", "fat16-s4-over-s16-disk.vhdx", "fat16-s4-original.raw", "tree", "--formatted",
     Expect::EveryFile},
    {"Fat16OverLargerClustersOldValue", "fat16-s4-over-s16-disk.vhdx", "fat16-s4-original.raw", "tree",
     "--formatted --cluster 4", Expect::EveryFile},
    {"Fat16OverLargerClustersUnformatted", "fat16-s4-over-s16-disk.vhdx", "fat16-s4-original.raw", "tree", "",
     Expect::OneClusterFiles},
    {"Fat32OverLargerClusters", "fat32-s1-over-s8-disk.vhdx", "fat32-s1-original.raw", "tree", "--formatted",
     Expect::EveryFile},
    {"Fat32OverLargerClustersOldValue", "fat32-s1-over-s8-disk.vhdx", "fat32-s1-original.raw", "tree",
     "--formatted --cluster 1", Expect::EveryFile},
    {"Fat32OverSmallerClusters", "fat32-s8-over-s1-disk.vhdx", "fat32-s8-original.raw", "tree", "--formatted",
     Expect::FilesInFolders},
    {"Fat32OverSmallerClustersOldValue", "fat32-s8-over-s1-disk.vhdx", "fat32-s8-original.raw", "tree",
     "--formatted --cluster 8", Expect::FilesInFolders},
    {"Fat16SecondTable", "fat16-second-fat-disk.vhdx", "fat16-s4-original.raw", "tree", "", Expect::EveryFile},
    {"Fat16SecondTableOtherValue", "fat16-second-fat-disk.vhdx", "fat16-s4-original.raw", "tree", "--cluster 16",
     Expect::EveryFile},
    {"Fat32TablesGone", "fat32-tables-gone-disk.vhdx", "fat32-s1-original.raw", "tree", "--formatted",
     Expect::EveryFile},
    {"Fat16RootFilesOfKnownTypes", "fat16-root-typed-over-disk.vhdx", "fat16-root-typed-original.raw", "typed",
     "--formatted", Expect::EveryFile},
    {"Fat16RootTextFiles", "fat16-root-text-over-disk.vhdx", "fat16-root-text-original.raw", "text", "--formatted",
     Expect::NoFile},
    {"Fat16RootTextFilesUnformatted", "fat16-root-text-over-disk.vhdx", "fat16-root-text-original.raw", "text", "",
     Expect::NoFile},
    {"Fat16OldDataUnderNewTables", "fat16-moved-over-disk.vhdx", "fat16-moved-original.raw", "moved", "--formatted",
     Expect::FilesInFolders, "moved/"},
    {"Fat16OldDataUnderNewTablesOldValue", "fat16-moved-over-disk.vhdx", "fat16-moved-original.raw", "moved",
     "--formatted --cluster 16", Expect::FilesInFolders, "moved/"},
};

void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

struct OldFile {
    std::string path;
    std::vector<std::uint8_t> bytes;
};

// The files written to the volume, with their paths below its root.
std::vector<OldFile> OldFiles(const std::string& tree)
{
    std::vector<OldFile> files;
    const std::filesystem::path root = fixtures::Path("fat-geometry-files/" + tree);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file())
            files.push_back({entry.path().lexically_relative(root).string(), fixtures::ReadFileBytes(entry.path())});
    }
    return files;
}

// The original's cluster size, from its boot sector.
std::size_t ClusterBytes(const std::string& original)
{
    std::ifstream in(original, std::ios::binary);
    unsigned char sector[512] = {};
    in.read(reinterpret_cast<char*>(sector), sizeof sector);
    return std::size_t{sector[0x0D]} * (sector[0x0B] | sector[0x0C] << 8);
}

class FatOtherGeometryTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(FatOtherGeometryTest, SavesEveryOldFileAsItWasOrReportsIt)
{
    const GeometryCase& c = GetParam();
    ASSERT_FALSE(fixtures::Ensure("fat_other_geometry_images.sh").empty());
    fixtures::TempDir out("other-geometry");
    const ToolRun run = runParse("'" + fixtures::Path(c.disk) + "' --volume 0 --mode advanced " + c.options +
                                 " --save '" + out.path() + "'");
    const bool everyOneRight =
        (c.expect == Expect::EveryFile || c.expect == Expect::FilesInFolders) && c.overwritten == nullptr;
    ASSERT_EQ(run.status, everyOneRight ? 0 : 3) << run.err;
    std::set<std::string> reported;
    std::istringstream report(run.err);
    for (std::string line; std::getline(report, line);) {
        if (line.rfind("not written whole: ", 0) == 0)
            reported.insert(std::filesystem::path(line).filename().string());
    }
    std::map<std::string, std::vector<std::filesystem::path>> saved;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out.path())) {
        if (entry.is_regular_file())
            saved[entry.path().filename().string()].push_back(entry.path());
    }
    const std::size_t clusterBytes = ClusterBytes(fixtures::Path(c.original));
    std::size_t files = 0;
    std::size_t mustBeRight = 0;
    for (const OldFile& file : OldFiles(c.files)) {
        const std::string leaf = std::filesystem::path(file.path).filename().string();
        const bool inFolder = file.path.find('/') != std::string::npos;
        const bool overwritten = c.overwritten != nullptr && file.path.rfind(c.overwritten, 0) == 0;
        const bool listed = c.expect != Expect::FilesInFolders || inFolder;
        const bool right =
            !overwritten && (c.expect == Expect::EveryFile || (c.expect == Expect::FilesInFolders && inFolder) ||
                             (c.expect == Expect::OneClusterFiles && file.bytes.size() <= clusterBytes));
        ++files;
        mustBeRight += right ? 1 : 0;
        const auto found = saved.find(leaf);
        if (found == saved.end()) {
            EXPECT_FALSE(listed) << "not rebuilt: " << file.path;
            continue;
        }
        for (const std::filesystem::path& path : found->second) {
            const bool same = fixtures::ReadFileBytes(path.string()) == file.bytes;
            const bool isReported = reported.count(leaf) == 1;
            if (right)
                EXPECT_TRUE(same && !isReported) << file.path << "\n" << run.err;
            else if (c.expect == Expect::NoFile || overwritten)
                EXPECT_TRUE(isReported) << file.path << "\n" << run.err;
            else
                EXPECT_TRUE(same || isReported) << "wrong bytes, not reported: " << file.path;
        }
    }
    EXPECT_GE(c.expect == Expect::NoFile ? files : mustBeRight, 7u) << "too few old files for the case to tell";
}

std::string caseName(const ::testing::TestParamInfo<GeometryCase>& param) { return param.param.name; }

// A folder's first sector: its "." slot naming cluster `cluster` (high
// half `high`) and its ".." slot.
std::vector<BYTE> FolderStart(UINT16 high, UINT16 cluster)
{
    std::vector<BYTE> sector(512, 0);
    std::memcpy(sector.data(), ".          ", fat_slot::kNameBytes);
    std::memcpy(sector.data() + fat_slot::kBytes, "..         ", fat_slot::kNameBytes);
    sector[fat_slot::kAttributes] = fat_slot::kDirectory;
    sector[fat_slot::kBytes + fat_slot::kAttributes] = fat_slot::kDirectory;
    sector[fat_slot::kClusterHigh] = static_cast<BYTE>(high);
    sector[fat_slot::kClusterHigh + 1] = static_cast<BYTE>(high >> 8);
    sector[fat_slot::kClusterLow] = static_cast<BYTE>(cluster);
    sector[fat_slot::kClusterLow + 1] = static_cast<BYTE>(cluster >> 8);
    return sector;
}

// Only a "." slot and a ".." slot of a folder at a sector start say where
// a cluster lies; slots that merely look alike in file data do not.
TEST(FatGeometryEvidence, OnlyAFolderStartAtASectorNamesItsCluster)
{
    struct Case {
        const char* what;
        std::function<void(std::vector<BYTE>&)> change;
        UINT64 position;
        bool kept;
    };
    const Case cases[] = {
        {"as a folder begins", [](std::vector<BYTE>&) {}, 0x8000, true},
        {"within a sector", [](std::vector<BYTE>&) {}, 0x8020, false},
        {"without \"..\" after it", [](std::vector<BYTE>& s) { s[fat_slot::kBytes + 1] = ' '; }, 0x8000, false},
        {"\".\" of a file", [](std::vector<BYTE>& s) { s[fat_slot::kAttributes] = 0x20; }, 0x8000, false},
        {"\"..\" of a label", [](std::vector<BYTE>& s) { s[fat_slot::kBytes + fat_slot::kAttributes] = 0x18; },
         0x8000, false},
        {"naming cluster 1", [](std::vector<BYTE>& s) { s[fat_slot::kClusterLow] = 1; }, 0x8000, false},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> sector = FolderStart(0, 7);
        c.change(sector);
        FatGeometryEvidence evidence;
        evidence.NoteSlot(ByteView(sector.data(), sector.size()), 0, c.position, FatWidth::Fat32);
        EXPECT_EQ(evidence.FolderCount(), c.kept ? 1u : 0u) << c.what;
    }
}

// Folders of one geometry agree on its start; FAT16 keeps no high half of
// a cluster number in its slots, so bytes there do not move it.
TEST(FatGeometryEvidence, TheStartMostFoldersAgreeOnIsGuessed)
{
    constexpr UINT64 kStart = 0x9000;
    constexpr UINT64 kOtherStart = 0x40000;
    constexpr UINT64 kCluster = 2048;
    for (const FatWidth width : {FatWidth::Fat16, FatWidth::Fat32}) {
        FatGeometryEvidence evidence;
        const auto note = [&](UINT64 start, UINT16 high, UINT16 cluster) {
            const std::vector<BYTE> sector = FolderStart(high, cluster);
            evidence.NoteSlot(ByteView(sector.data(), sector.size()), 0, start + (cluster - 2) * kCluster, width);
        };
        // Three folders of the old format, whose high halves FAT16 never
        // set; two of another.
        const UINT16 high = width == FatWidth::Fat16 ? 0x0101 : 0;
        note(kStart, high, 5);
        note(kStart, high, 9);
        note(kStart, high, 40);
        note(kOtherStart, 0, 3);
        note(kOtherStart, 0, 6);
        const std::vector<DataStartGuess> guesses = evidence.GuessesFromFolders({512, kCluster}, 1024, 1u << 30);
        ASSERT_EQ(guesses.size(), 1u);
        EXPECT_EQ(guesses[0].start, kStart);
        EXPECT_EQ(guesses[0].clusterBytes, kCluster);
    }
}

INSTANTIATE_TEST_SUITE_P(OldGeometry, FatOtherGeometryTest, ::testing::ValuesIn(kCases), caseName);

} // namespace
