// FAT32 volumes made by mtools whose folders' chains were then broken in
// the table (a link freed, a link back into the chain), and one parsed with
// "Is Drive Formated..?" set though it was not formatted: what the chains
// still reach is listed as fls lists it, a folder read on past its break to
// its end is listed whole, and a folder whose end cannot be found is said
// not to be listed whole, where fsck.fat names the break too.
#include "fat_test_volume.h"
#include "parse_tool_run.h"
#include "sleuthkit_oracle.h"
#include "support/fixtures.h"

#include "imaging/app_shared_state.h"
#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>

namespace {

using namespace fat_test;

struct ChainCase {
    const char* what;
    const char* image;
    bool formatted;
    // The image fls lists as the parse should: the damaged one itself, or
    // the volume as made where the parse reads the break over.
    const char* listedAs;
    // Folders said not to be listed whole (fsck.fat names each too).
    std::set<std::string> cut;
};

const ChainCase kCases[] = {
    {"a folder cut after its 10th cluster", "fat32-cut-folder.raw", false, "fat32-cut-folder.raw", {"big"}},
    {"a folder looping back to its first cluster", "fat32-looped-folder.raw", false, "fat32-looped-folder.raw",
     {"big"}},
    {"the root looping back, its clusters in a row", "fat32-looped-root.raw", false, "fat32-chains.raw", {}},
    {"a drive not formatted, parsed as formatted", "fat32-chains.raw", true, "fat32-chains.raw", {"big"}},
};

// The records' paths, names as recorded.
std::set<std::string> recordPaths(const FatParser& parser)
{
    std::set<std::string> paths;
    for (const FatEntry& entry : parser.entries) {
        if (entry.self == 0 || entry.attr == 0x08)
            continue;
        std::wstring path = entry.name.str();
        for (UINT32 at = entry.parent, steps = 0; at != 0 && at < parser.entries.size() && steps < 64; ++steps) {
            path = parser.entries[at].name.str() + L"/" + path;
            at = parser.entries[at].parent;
        }
        paths.insert(WideToUtf8(path));
    }
    return paths;
}

std::set<std::string> flsPaths(const std::string& raw)
{
    std::set<std::string> paths;
    for (const sleuthkit::FlsLine& line : sleuthkit::Fls(raw)) {
        if ((line.metaType == 'r' || line.metaType == 'd') &&
            line.path.find("(Volume Label Entry)") == std::string::npos)
            paths.insert(line.path);
    }
    return paths;
}

class FatFolderChains : public ::testing::TestWithParam<ChainCase> {
protected:
    void SetUp() override { ASSERT_FALSE(fixtures::Ensure("fat_broken_folder_chains.sh").empty()); }
    void TearDown() override { AppState().g_driveFormatted = 0; }
};

TEST_P(FatFolderChains, ListsWhatTheChainsReachAndNamesEachFolderNotListedWhole)
{
    const ChainCase& c = GetParam();
    AppState().g_driveFormatted = c.formatted ? 1 : 0;
    FixtureVolume volume(c.image, FatWidth::Fat32);
    ASSERT_TRUE(volume.accepted);
    const FatParser& parser = *volume.parser;

    const std::set<std::string> ours = recordPaths(parser);
    const std::set<std::string> fls = flsPaths(fixtures::Path(c.listedAs));
    ASSERT_GT(fls.size(), 200u);
    if (!c.formatted) {
        EXPECT_EQ(ours, fls);
    } else {
        // Read from their first clusters on: the root and flat/ whole,
        // big/ as far as its first cluster.
        std::size_t inBig = 0;
        for (const std::string& path : fls) {
            if (path.rfind("big/", 0) == 0)
                inBig += ours.count(path);
            else
                EXPECT_EQ(ours.count(path), 1u) << path;
        }
        EXPECT_GT(inBig, 0u);
        EXPECT_LT(inBig, 200u);
        EXPECT_EQ(ours.size(), fls.size() - 200 + inBig);
    }

    std::set<std::string> cut;
    for (const FatEntry& entry : parser.entries) {
        if (entry.cut)
            cut.insert(WideToUtf8(entry.name.str()));
    }
    EXPECT_EQ(cut, c.cut);
    EXPECT_TRUE(parser.RootListedWhole());
    if (!c.formatted) {
        const std::string fsck = fixtures::CommandOutput("PATH=$PATH:/usr/sbin:/sbin fsck.fat -n '" +
                                                         fixtures::Path(c.image) + "' 2>&1");
        for (std::string name : c.cut) {
            for (char& ch : name)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            EXPECT_NE(fsck.find("\n/" + name + "\n"), std::string::npos) << fsck;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Volumes, FatFolderChains, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ChainCase>& c) {
                             // "a folder cut after ..." → "AFolderCutAfter..."
                             std::string name;
                             bool wordStart = true;
                             for (const char* at = c.param.what; *at != 0; ++at) {
                                 const auto ch = static_cast<unsigned char>(*at);
                                 if (std::isalnum(ch))
                                     name += static_cast<char>(wordStart ? std::toupper(ch) : ch);
                                 wordStart = ch == ' ';
                             }
                             return name;
                         });

// Through the parse tool as the results page takes it: the cut folder is
// named, the tool ends with status 3, and a save writes what was listed
// and names the folder where it put it.
TEST(FatFolderChainsTool, ACutFolderIsNamedAndItsListedFilesSaved)
{
    ASSERT_FALSE(fixtures::Ensure("fat_broken_folder_chains.sh").empty());
    const std::string disk = fixtures::Path("fat32-cut-folder-disk.vhd");
    const ToolRun listed = runParse("'" + disk + "' --volume 0 --mode standard");
    EXPECT_EQ(listed.status, 3) << listed.err;
    EXPECT_NE(listed.err.find("warning: 1 folders could not be listed whole\nnot listed whole: big\n"),
              std::string::npos)
        << listed.err;

    fixtures::TempDir out("fat-cut-folder");
    const ToolRun saved = runParse("'" + disk + "' --volume 0 --mode standard --save '" + out.path() + "'");
    EXPECT_EQ(saved.status, 3) << saved.err;
    EXPECT_NE(saved.err.find("not listed whole: " + out.path() + "/big\n"), std::string::npos) << saved.err;
    std::size_t inBig = 0;
    for (const std::string& path : flsPaths(fixtures::Path("fat32-cut-folder.raw"))) {
        if (path.rfind("big/", 0) == 0) {
            EXPECT_TRUE(std::filesystem::exists(out / path)) << path;
            ++inBig;
        }
    }
    EXPECT_GT(inBig, 0u);
    EXPECT_LT(inBig, 200u);
}

} // namespace
