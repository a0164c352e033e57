// `parse --mode advanced` on FAT16, FAT32 and exFAT volumes formatted over
// again: the candidates searched as the advanced-options page searches
// them, the tree rebuilt from the first, and an old file saved as it was
// before the format (sleuthkit on that volume is the oracle); and on a live
// FAT32 volume, every file rebuilt.
#include "fat_test_volume.h"
#include "parse_tool_run.h"
#include "sleuthkit_oracle.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <vector>
#include <sstream>
#include <string>

namespace {

struct AdvancedToolCase {
    const char* name;
    const char* script;
    const char* disk;
    const char* original;
};

// The cluster value is the page's first: the volume's own (FAT32's one
// sector per cluster as mkfs.fat gives it).
const AdvancedToolCase kCases[] = {
    {"Fat16", "fat_images.sh", "fat16-formatted-disk.vhdx", "fat16-formatted-original.raw"},
    {"Fat32", "fat_images.sh", "fat32-formatted-disk.vhdx", "fat32-formatted-original.raw"},
    // mkfs.fat's own FAT16 geometry (4 reserved sectors, 2 KiB clusters):
    // the boot sector made by the format over names the first table.
    {"Fat16Default", "fat_reformatted_images.sh", "fat16-default-disk.vhdx", "fat16-default-original.raw"},
    {"ExFat", "exfat_images.sh", "exfat-formatted-disk.vhdx", "exfat-volume.raw"},
    // Formatted over with another heap offset: the heap the old folders
    // agree on is the first offered.
    {"ExFatMovedHeap", "exfat_moved_heap.sh", "exfat-moved-heap-disk.vhdx", "exfat-moved-heap-original.raw"},
};

class AdvancedParseToolTest : public ::testing::TestWithParam<AdvancedToolCase> {};

TEST_P(AdvancedParseToolTest, RebuildsTheTreeAndSavesAnOldFile)
{
    const AdvancedToolCase& c = GetParam();
    ASSERT_FALSE(fixtures::Ensure(c.script).empty());
    const std::string disk = "'" + fixtures::Path(c.disk) + "' --volume 0 ";
    const ToolRun standard = runParse(disk + "--mode standard --list");
    ASSERT_EQ(standard.status, 0) << standard.err;
    EXPECT_EQ(standard.out.find("report.bin"), std::string::npos) << standard.out;

    fixtures::TempDir out("advanced-tool");
    const ToolRun run = runParse(disk + "--mode advanced --formatted --list --save '" + out.path() + "'");
    // The scan reads every slot of the volume, old file data included, and
    // bytes that pass for a slot become an orphan whose clusters may run
    // past the volume: such an orphan is reported, never a file of the tree.
    ASSERT_TRUE(run.status == 0 || run.status == 3) << run.err;
    std::istringstream report(run.err);
    bool anyNotWhole = false;
    for (std::string line; std::getline(report, line);) {
        if (line.rfind("not written whole: ", 0) != 0)
            continue;
        anyNotWhole = true;
        EXPECT_NE(line.find("/ORPHAN ENTRY/"), std::string::npos) << line;
    }
    EXPECT_EQ(anyNotWhole, run.status == 3) << run.err;
    EXPECT_GE(std::stoll("0" + valueOf(run.err, "candidates")), 1) << run.err;
    EXPECT_GE(std::stoll("0" + valueOf(run.err, "entries")), 30) << run.err;
    EXPECT_NE(run.out.find("0\tD\t0\t0\tORPHAN ENTRY\n"), std::string::npos) << run.out;

    std::uint64_t inode = 0;
    for (const sleuthkit::FlsLine& line : sleuthkit::Fls(fixtures::Path(c.original))) {
        if (fat_test::Lower(line.path) == "docs/report.bin")
            inode = line.inode;
    }
    ASSERT_NE(inode, 0u);
    std::vector<std::filesystem::path> saved;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out.path())) {
        if (fat_test::Lower(entry.path().filename().string()) == "report.bin")
            saved.push_back(entry.path());
    }
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(fixtures::ReadFileBytes(saved[0].string()), sleuthkit::Icat(fixtures::Path(c.original), inode, ""));
}

// A live FAT32 volume that was never formatted over, filled by mtools (which
// leaves every creation tenths at 0): the advanced parse rebuilds every file
// the standard parse lists, each with the bytes sleuthkit reads from the
// same volume. Empty files have nothing to rebuild.
TEST(AdvancedParseToolLiveTest, RebuildsEveryFileOfALiveFat32Volume)
{
    ASSERT_FALSE(fixtures::Ensure("fat_images.sh").empty());
    const std::string volume = fixtures::Path("fat32-volume.raw");
    fixtures::TempDir out("advanced-live");
    const ToolRun run = runParse("'" + fixtures::Path("fat-disk.vhdx") + "' --volume 1 --mode advanced --save '" +
                                 out.path() + "'");
    ASSERT_EQ(run.status, 0) << run.err;

    // Sleuthkit cuts names of 255 characters: names are matched by their
    // first 200 bytes.
    const auto key = [](const std::filesystem::path& path) {
        return fat_test::Lower(path.filename().string()).substr(0, 200);
    };
    std::map<std::string, std::vector<std::filesystem::path>> saved;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out.path())) {
        if (entry.is_regular_file())
            saved[key(entry.path())].push_back(entry.path());
    }
    int compared = 0;
    for (const sleuthkit::FlsLine& line : sleuthkit::Fls(volume)) {
        if (line.metaType != 'r' || line.deleted)
            continue;
        const std::vector<std::uint8_t> bytes = sleuthkit::Icat(volume, line.inode, "");
        const std::string name = key(line.path);
        if (bytes.empty())
            continue;
        ++compared;
        const auto found = saved.find(name);
        if (found == saved.end()) {
            ADD_FAILURE() << "not rebuilt: " << line.path;
            continue;
        }
        bool same = false;
        for (const std::filesystem::path& path : found->second)
            same = same || fixtures::ReadFileBytes(path.string()) == bytes;
        EXPECT_TRUE(same) << line.path;
    }
    EXPECT_GE(compared, 55);
}

// exFAT formatted over when every old folder lay one level below the root:
// the format cleared the root, so no set left names a folder's first
// cluster, and the boot sector names the new heap. With files whose first
// bytes carry their type's signature the old heap is found and every old
// file comes back as it was; with text files only nothing confirms a heap,
// and every file saved is reported as not written whole.
struct FormattedOverCase {
    const char* name;
    const char* disk;
    const char* original;
    bool heapFound;
};

const FormattedOverCase kFormattedOverCases[] = {
    {"TypedFiles", "exfat-typed-over-disk.vhdx", "exfat-typed-over-original.raw", true},
    {"TextFilesOnly", "exfat-text-over-disk.vhdx", "exfat-text-over-original.raw", false},
};

class ExFatFormattedOverTest : public ::testing::TestWithParam<FormattedOverCase> {};

TEST_P(ExFatFormattedOverTest, SavesEveryOldFileAsItWasOrReportsIt)
{
    const FormattedOverCase& c = GetParam();
    ASSERT_FALSE(fixtures::Ensure("exfat_typed_over.sh").empty());
    fixtures::TempDir out("formatted-over");
    const ToolRun run = runParse("'" + fixtures::Path(c.disk) + "' --volume 0 --mode advanced --formatted --save '" +
                                 out.path() + "'");
    ASSERT_EQ(run.status, c.heapFound ? 0 : 3) << run.err;
    std::set<std::string> reported;
    std::istringstream report(run.err);
    for (std::string line; std::getline(report, line);) {
        if (line.rfind("not written whole: ", 0) == 0)
            reported.insert(std::filesystem::path(line).filename().string());
    }
    std::map<std::string, std::filesystem::path> saved;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out.path())) {
        if (entry.is_regular_file())
            saved[entry.path().filename().string()] = entry.path();
    }
    const std::string original = fixtures::Path(c.original);
    int files = 0;
    for (const sleuthkit::FlsLine& line : sleuthkit::Fls(original)) {
        // The old root's own files went with it.
        if (line.metaType != 'r' || line.deleted || line.path.find('/') == std::string::npos)
            continue;
        ++files;
        const std::string leaf = std::filesystem::path(line.path).filename().string();
        const auto found = saved.find(leaf);
        if (found == saved.end()) {
            ADD_FAILURE() << "not rebuilt: " << line.path;
            continue;
        }
        if (c.heapFound)
            EXPECT_EQ(fixtures::ReadFileBytes(found->second.string()), sleuthkit::Icat(original, line.inode, ""))
                << line.path;
        else
            EXPECT_EQ(reported.count(leaf), 1u) << line.path << "\n" << run.err;
    }
    EXPECT_TRUE(c.heapFound ? reported.empty() : reported.size() == static_cast<std::size_t>(files)) << run.err;
    EXPECT_EQ(files, c.heapFound ? 24 : 8);
}

std::string formattedOverName(const ::testing::TestParamInfo<FormattedOverCase>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(FolderSetsGone, ExFatFormattedOverTest, ::testing::ValuesIn(kFormattedOverCases),
                         formattedOverName);

std::string caseName(const ::testing::TestParamInfo<AdvancedToolCase>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Formatted, AdvancedParseToolTest, ::testing::ValuesIn(kCases), caseName);

} // namespace
