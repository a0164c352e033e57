// The FAT16 and FAT32 volumes of an MBR disk in VHDX and VHD images,
// through the parse tool as the results page takes them: the listing of
// the expanded tree and the save of every entry below the root item agree
// with fls and icat, recycle-bin names restored; with --formatted a
// directory that cannot be read to its end from its first cluster is named.
#include "fat_test_volume.h"
#include "parse_tool_run.h"
#include "sleuthkit_oracle.h"
#include "support/fixtures.h"

#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace {

using namespace fat_test;

struct DiskCase {
    const char* image;
    int volume;
    const char* raw;
};

const DiskCase kDisks[] = {
    {"fat-disk.vhdx", 0, "fat16-volume.raw"},
    {"fat-disk.vhdx", 1, "fat32-volume.raw"},
    {"fat-disk.vhd", 0, "fat16-volume.raw"},
    {"fat-disk.vhd", 1, "fat32-volume.raw"},
};

struct Listed {
    bool folder = false;
    bool deleted = false;
    std::uint64_t size = 0;
};

std::string unescape(const std::string& name)
{
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 1 < name.size()) {
            const char next = name[++i];
            out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
        } else {
            out += name[i];
        }
    }
    return out;
}

// The tool's listing by comparable path.
std::map<std::string, Listed> listing(const std::string& text)
{
    std::map<std::string, Listed> items;
    std::vector<std::wstring> stack;
    for (const ListedLine& line : listedLines(text)) {
        stack.resize(line.depth);
        stack.push_back(ComparableName(Utf8ToWide(unescape(line.name))));
        std::wstring path;
        for (const std::wstring& part : stack)
            path += (path.empty() ? L"" : L"/") + part;
        items[WideToUtf8(path)] = Listed{line.folder, line.deleted, line.size};
    }
    return items;
}

// The saved files by comparable path.
std::map<std::string, std::string> savedFiles(const std::string& root)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        const std::filesystem::path relative = std::filesystem::relative(entry.path(), root);
        std::wstring path;
        const std::filesystem::path leaf = relative.filename();
        for (const auto& part : relative.parent_path())
            path += ComparableName(Utf8ToWide(part.string())) + L"/";
        path += ComparableName(Utf8ToWide(leaf.string()));
        files[WideToUtf8(path)] = entry.path().string();
    }
    return files;
}

// fls's files and folders as the tree shows them: the volume label is not
// shown at the top level (the hidden file is), and the recycle bin's "$R"
// entry carries the name its "$I" companion recorded.
std::map<std::string, sleuthkit::FlsLine> shownByFls(const std::string& raw)
{
    std::map<std::string, sleuthkit::FlsLine> shown;
    for (sleuthkit::FlsLine line : sleuthkit::Fls(raw)) {
        if (line.metaType == 'v' || line.metaType == 'V' || line.path.rfind("$OrphanFiles", 0) == 0 ||
            line.path.find("(Volume Label Entry)") != std::string::npos)
            continue;
        std::string path = Lower(line.path);
        if (path == "$recycle.bin/$rk2q7zp.txt")
            path = "$recycle.bin/letter.txt";
        shown[path] = line;
    }
    return shown;
}

class FatParseToolTest : public ::testing::TestWithParam<DiskCase> {
protected:
    void SetUp() override { ASSERT_FALSE(fixtures::Ensure("fat_images.sh").empty()); }
    std::string Args(const std::string& more) const
    {
        return "'" + fixtures::Path(GetParam().image) + "' --volume " + std::to_string(GetParam().volume) +
               " --mode standard " + more;
    }
    std::string Raw() const { return fixtures::Path(GetParam().raw); }
};

TEST_P(FatParseToolTest, ListsAndSavesWhatSleuthkitReads)
{
    fixtures::TempDir out("fat-tool");
    const ToolRun run = runParse(Args("--list --save '" + out.path() + "'"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
    const auto listed = listing(run.out);
    const auto fls = shownByFls(Raw());
    ASSERT_GE(fls.size(), 80u);
    EXPECT_EQ(valueOf(run.err, "entries"), std::to_string(listed.size()));
    for (const auto& [path, line] : fls) {
        SCOPED_TRACE(path);
        const auto item = listed.find(path);
        ASSERT_NE(item, listed.end());
        EXPECT_EQ(item->second.folder, line.metaType == 'd');
        EXPECT_EQ(item->second.deleted, line.deleted);
    }
    EXPECT_EQ(listed.size(), fls.size());

    const auto saved = savedFiles(out.path());
    std::size_t compared = 0;
    for (const auto& [path, line] : fls) {
        if (line.metaType != 'r' || path.find("_iller") != std::string::npos)
            continue;
        SCOPED_TRACE(path);
        const auto file = saved.find(path);
        ASSERT_NE(file, saved.end());
        EXPECT_EQ(fixtures::ReadFileBytes(file->second), sleuthkit::Icat(Raw(), line.inode, ""));
        ++compared;
    }
    EXPECT_GE(compared, 70u);
}

// "Is Drive Formated..?" on a drive that was not: each folder is read from
// its first cluster on while the clusters that follow hold its entries;
// "Many Names", whose clusters lie between its files' data, is listed as
// far as its first cluster and named not listed whole.
TEST_P(FatParseToolTest, AFormattedDriveNamesTheFoldersItCannotReadToTheirEnd)
{
    const ToolRun plain = runParse(Args("--list"));
    const ToolRun formatted = runParse(Args("--formatted --list"));
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(formatted.status, 3) << formatted.err;
    EXPECT_NE(formatted.err.find("warning: 1 folders could not be listed whole\nnot listed whole: Many Names\n"),
              std::string::npos)
        << formatted.err;
    auto inManyNames = [](const std::map<std::string, Listed>& items) {
        std::size_t count = 0;
        for (const auto& [path, item] : items)
            count += path.rfind("many names/", 0) == 0 ? 1 : 0;
        return count;
    };
    // 40 names, six slots each; a cluster of the FAT16 volume holds 32
    // slots, of the FAT32 volume 16, "." and ".." among them.
    EXPECT_EQ(inManyNames(listing(plain.out)), 40u);
    EXPECT_EQ(inManyNames(listing(formatted.out)), GetParam().volume == 0 ? 5u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Disks, FatParseToolTest, ::testing::ValuesIn(kDisks),
                         [](const ::testing::TestParamInfo<DiskCase>& disk) {
                             return std::string(std::string(disk.param.image).back() == 'x' ? "Vhdx" : "Vhd") +
                                    (disk.param.volume == 0 ? "Fat16" : "Fat32");
                         });

// A volume cut off with its disk, both claiming the 64 MiB it was made
// with: the files whose data lies past the disk's 4 MiB are named not
// written whole in either image format (past the disk's end there is
// nothing, however far a VHDX's block table reaches), and what the disk
// holds is saved as it is.
class CutDiskSaveTest : public ::testing::TestWithParam<const char*> {};

TEST_P(CutDiskSaveTest, FilesPastTheDisksEndAreNotWrittenWhole)
{
    ASSERT_FALSE(fixtures::Ensure("cut_disks.sh").empty());
    fixtures::TempDir out("fat-cut");
    const ToolRun run = runParse("'" + fixtures::Path(GetParam()) + "' --volume 0 --mode standard --save '" +
                                 out.path() + "'");
    EXPECT_EQ(run.status, 3) << run.err;
    std::set<std::string> notWhole;
    std::istringstream lines(run.err);
    const std::string prefix = "not written whole: " + out.path() + "/";
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(prefix, 0) == 0)
            notWhole.insert(line.substr(prefix.size()));
    }
    EXPECT_EQ(notWhole, (std::set<std::string>{"after.txt", "big.bin"})) << run.err;

    const auto early = fixtures::ReadFileBytes(out / "early.txt");
    EXPECT_EQ(std::string(early.begin(), early.end()), "early bytes, on the disk\n");
    // big.bin's bytes on the disk come back, the first MiB of them at least.
    std::string numbers;
    for (int i = 1; i <= 400000; ++i)
        numbers += std::to_string(i) + "\n";
    const auto big = fixtures::ReadFileBytes(out / "big.bin");
    ASSERT_EQ(big.size(), numbers.size());
    EXPECT_TRUE(std::equal(big.begin(), big.begin() + (1 << 20), numbers.begin()));
}

INSTANTIATE_TEST_SUITE_P(Formats, CutDiskSaveTest, ::testing::Values("fat32-cut-disk.vhdx", "fat32-cut-disk.vhd"),
                         [](const auto& p) { return std::string(p.param).back() == 'x' ? "Vhdx" : "Vhd"; });

} // namespace
