// Folders that have only a short (8.3) entry, as mtools and DOS make them:
// the tree, the list, the search and the save name them as fls does
// ("UPPER", "abc.def"), never by the slot's blank-padded 11 characters, in
// standard and advanced mode.
#include "fat_dispatched_volume.h"
#include "fat_test_volume.h"
#include "parse_tool_run.h"
#include "sleuthkit_oracle.h"
#include "support/fixtures.h"

#include "bench/parse_host.h"
#include "filesystems/dispatch/name_search.h"
#include "filesystems/dispatch/parser_choice.h"
#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

using namespace fat_test;

struct ShortFolderVolume {
    const char* name;
    const wchar_t* fileSystem;
};

const ShortFolderVolume kVolumes[] = {
    {"fat16-short-folders", L"FAT16"},
    {"fat32-short-folders", L"FAT32"},
};

// fls's live files and folders by path, exactly as it names them.
std::set<std::string> flsPaths(const std::string& raw, bool foldersOnly)
{
    std::set<std::string> paths;
    for (const sleuthkit::FlsLine& line : sleuthkit::Fls(raw)) {
        if (line.deleted || (line.metaType != 'd' && line.metaType != 'r') || (foldersOnly && line.metaType != 'd'))
            continue;
        paths.insert(line.path);
    }
    return paths;
}

class FatShortFolderNames : public ::testing::TestWithParam<ShortFolderVolume> {
protected:
    void SetUp() override { ASSERT_FALSE(fixtures::Ensure("fat_short_name_folders.sh").empty()); }
    std::string Raw() const { return fixtures::Path(std::string(GetParam().name) + ".raw"); }
    std::string Disk() const { return fixtures::Path(std::string(GetParam().name) + "-disk.vhd"); }
};

class HitPaths : public NameSearchSink {
public:
    void Hit(LPARAM, const CString& path) override { paths.insert(WideToUtf8(path.str())); }
    std::set<std::string> paths;
};

TEST_P(FatShortFolderNames, TreeSearchAndSaveNameFoldersAsFlsDoes)
{
    const MappedFile file(Raw());
    MemoryDiskReader reader(file.data(), file.size());
    reader.Open(CString(L""));
    DispatchedVolume parsed(reader, GetParam().fileSystem, L"40");
    ASSERT_EQ(parsed.decision.action, DispatchAction::Start);
    ASSERT_EQ(parsed.outcome, ParseOutcome::Completed);
    parse_tool::ParseHost& host = parsed.host;
    const DispatchDecision& decision = parsed.decision;

    const std::set<std::string> fls = flsPaths(Raw(), false);
    ASSERT_EQ(fls.size(), 14u);

    // The tree, expanded as the page expands it.
    std::set<std::string> listed;
    for (const parse_tool::ListedItem& item : host.ExpandAndList())
        listed.insert(WideToUtf8(item.path));
    EXPECT_EQ(listed, fls);

    // The search's hit paths: every file sits in its folder as fls names it.
    NamePattern pattern;
    ASSERT_TRUE(pattern.Compile(L"^in\\.txt$"));
    HitPaths hits;
    SearchTreeNames(host.Tree(), *decision.parser, pattern, hits);
    std::set<std::string> expectedHits;
    for (const std::string& path : fls) {
        if (path.size() > 7 && path.compare(path.size() - 7, 7, "/in.txt") == 0) {
            std::string shown = "ROOT/" + path;
            for (char& ch : shown)
                ch = ch == '/' ? '\\' : ch;
            expectedHits.insert(shown);
        }
    }
    ASSERT_EQ(expectedHits.size(), 7u);
    EXPECT_EQ(hits.paths, expectedHits);

    // The save: every folder and file under fls's name.
    fixtures::TempDir out("fat-short-folders");
    const parse_tool::SaveReport report = host.SaveAll(out.path());
    EXPECT_EQ(report.failed, 0u);
    std::set<std::string> saved;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out.path()))
        saved.insert(std::filesystem::relative(entry.path(), out.path()).string());
    EXPECT_EQ(saved, fls);
}

TEST_P(FatShortFolderNames, TheAdvancedParseNamesFoldersAsFlsDoes)
{
    const ToolRun run = runParse("'" + Disk() + "' --volume 0 --mode advanced --list");
    ASSERT_EQ(run.status, 0) << run.err;
    std::set<std::string> folders;
    for (const ListedLine& line : listedLines(run.out)) {
        if (line.folder)
            folders.insert(line.name);
    }
    // Wherever the rebuild places them, each folder has fls's name.
    for (const std::string& path : flsPaths(Raw(), true)) {
        const std::string leaf = std::filesystem::path(path).filename().string();
        EXPECT_EQ(folders.count(leaf), 1u) << leaf;
    }
    for (const std::string& name : folders)
        EXPECT_EQ(name.find("  "), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(Widths, FatShortFolderNames, ::testing::ValuesIn(kVolumes),
                         [](const ::testing::TestParamInfo<ShortFolderVolume>& volume) {
                             return WideToUtf8(volume.param.fileSystem);
                         });

} // namespace
