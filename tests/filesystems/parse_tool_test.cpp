// The parse tool on the NTFS fixture: its listing is the results tree's
// (checked against fls by the listing test), its save writes every file
// fls lists, live and deleted, with icat's bytes, its search finds the
// names its listing shows, and a volume it cannot parse ends it with a
// message and a failing status.
#include "ntfs_test_volume.h"
#include "parse_tool_run.h"
#include "sleuthkit_oracle.h"
#include "support/fixtures.h"

#include "bench/parse_host.h"
#include "imaging/file_read_seek_vhdx.h"
#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
// GCC 12 takes a move inside its own regex automaton for a read of
// uninitialised memory; the warning is about the library, not this test.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <set>
#include <sstream>
#include <sys/wait.h>

namespace {

using namespace ntfs_test;

class ParseToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(fixtures::Ensure("ntfs_images.sh").empty());
        ASSERT_TRUE(m_reader.Open(CString(Utf8ToWide(fixtures::Path("ntfs-disk.vhdx")))));
        Parse(m_parser, m_reader, 2048, L"64", kScanModeStandard);
    }
    std::string Disk() const { return "'" + fixtures::Path("ntfs-disk.vhdx") + "'"; }

    FileReadSeekVHDX m_reader;
    ntfs m_parser;
};

TEST_F(ParseToolTest, ListsTheResultsTree)
{
    const ToolRun run = runParse(Disk() + " --volume 0 --mode standard --list");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto items = ntfs_listing::Walk(m_parser);
    ASSERT_GT(items.size(), 50u);
    EXPECT_EQ(run.out, ntfs_listing::Format(items));
    EXPECT_EQ(valueOf(run.err, "entries"), std::to_string(items.size()));
    for (const char* name : {"parse_seconds", "save_seconds", "seconds"})
        EXPECT_FALSE(valueOf(run.err, name).empty()) << name;
    // Deleted files and ORPHAN_ENTRY are in the listing.
    EXPECT_NE(run.out.find("\tF\t1\t"), std::string::npos);
    EXPECT_NE(run.out.find("0\tD\t0\t0\tORPHAN_ENTRY\n"), std::string::npos);

    // Without --list the figures go to standard output.
    const ToolRun quiet = runParse(Disk() + " --volume 0 --mode deep");
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_FALSE(valueOf(quiet.out, "entries").empty());
}

TEST_F(ParseToolTest, SavesEveryFileFlsListsWithIcatsBytes)
{
    fixtures::TempDir out("parse-tool-save");
    const ToolRun run = runParse(Disk() + " --volume 0 --mode standard --save '" + out.path() + "/saved'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;

    // Where each record went, relative to the output folder, by the same
    // walk in this process.
    fixtures::TempDir mine("parse-tool-mine");
    const auto report = ntfs_listing::SaveAll(m_parser, mine.path());
    std::size_t compared = 0;
    std::size_t deleted = 0;
    for (const auto& [inode, file] : FlsByInode()) {
        if (file.metaType != 'r' || inode == 0)
            continue;
        SCOPED_TRACE(*file.paths.begin());
        const auto saved = report.pathOf.find(static_cast<INT64>(inode));
        ASSERT_NE(saved, report.pathOf.end());
        const std::string relative = saved->second.substr(mine.path().size());
        const auto expected = file.unnamedData.empty() ? std::vector<std::uint8_t>()
                                                       : sleuthkit::Icat(VolumeImage(), inode, file.unnamedData);
        EXPECT_TRUE(fixtures::ReadFileBytes(out.path() + "/saved" + relative) == expected) << relative;
        ++compared;
        deleted += file.deleted ? 1 : 0;
    }
    EXPECT_GT(compared, 40u);
    EXPECT_GT(deleted, 3u);
}

// The search walks the records, the listing expands the tree: both reach
// the same entries. Every file the listing shows is tested, and every
// root-level item without entries, by its name.
TEST_F(ParseToolTest, SearchFindsTheNamesTheListingShows)
{
    struct Listed {
        int depth;
        char kind;
        std::string name;
    };
    const ToolRun listing = runParse(Disk() + " --volume 0 --mode standard --list");
    ASSERT_EQ(listing.status, 0) << listing.err;
    std::vector<Listed> items;
    std::istringstream lines(listing.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        Listed item{};
        std::string skip;
        fields >> item.depth >> item.kind >> skip >> skip;
        std::getline(fields >> std::ws, item.name);
        items.push_back(item);
    }
    for (const char* pattern : {"a", "\\.TXT$", "^[^.]*$", "1"}) {
        SCOPED_TRACE(pattern);
        const std::regex expression(pattern, std::regex::ECMAScript | std::regex::icase);
        std::size_t expected = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const bool emptyRootLevel =
                items[i].depth == 0 && (i + 1 == items.size() || items[i + 1].depth == 0);
            if ((items[i].kind == 'F' || emptyRootLevel) && std::regex_search(items[i].name, expression))
                ++expected;
        }
        EXPECT_GT(expected, 0u);
        const ToolRun run = runParse(Disk() + " --volume 0 --mode standard --search '" + pattern + "'");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(valueOf(run.out, "hits"), std::to_string(expected));
        EXPECT_FALSE(valueOf(run.out, "search_seconds").empty());
    }
    // The page lists nothing for an empty pattern, and neither does the tool.
    const ToolRun empty = runParse(Disk() + " --volume 0 --mode standard --search ''");
    ASSERT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(valueOf(empty.out, "hits"), "0");
    EXPECT_FALSE(valueOf(empty.out, "search_seconds").empty());
}

// A save onto a volume that fills up: every file is either whole (the
// bytes of a save with room) or named on standard error as not written
// whole and shorter than it should be; the tool ends with status 3.
TEST_F(ParseToolTest, ASaveOntoAFullVolumeNamesTheFilesNotWrittenWhole)
{
    fixtures::SmallTmpfs full("parse-tool-full", 5u << 20);
    if (!full.Mounted())
        GTEST_SKIP() << full.Failure();
    fixtures::TempDir room("parse-tool-room");
    const ToolRun whole = runParse(Disk() + " --volume 0 --mode standard --save '" + room.path() + "'");
    ASSERT_EQ(whole.status, 0) << whole.err;
    const ToolRun run = runParse(Disk() + " --volume 0 --mode standard --save '" + full.path() + "'");
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("files could not be written whole"), std::string::npos) << run.err;

    std::set<std::string> named;
    std::istringstream lines(run.err);
    const std::string prefix = "not written whole: ";
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(prefix, 0) == 0)
            named.insert(line.substr(prefix.size()));
    }
    ASSERT_FALSE(named.empty());
    std::size_t intact = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(room.path())) {
        if (!entry.is_regular_file())
            continue;
        const std::string relative = entry.path().string().substr(room.path().size());
        const std::string there = full.path() + relative;
        std::string shown;
        parse_tool::AppendEscaped(shown, Utf8ToWide(there));
        SCOPED_TRACE(shown);
        const auto expected = fixtures::ReadFileBytes(entry.path().string());
        if (named.count(shown) != 0) {
            // Never its full size with wrong bytes in it.
            if (std::filesystem::exists(there) && !expected.empty()) {
                EXPECT_LT(fixtures::FileSize(there), expected.size());
            }
            continue;
        }
        ASSERT_TRUE(std::filesystem::exists(there));
        EXPECT_TRUE(fixtures::ReadFileBytes(there) == expected);
        ++intact;
    }
    EXPECT_GT(intact, 10u);
}

// Names go into the listing on one line each, whatever they hold.
TEST(ParseToolListing, ControlCharactersInNamesAreEscaped)
{
    const struct {
        const wchar_t* name;
        const char* shown;
    } cases[] = {
        {L"plain.txt", "plain.txt"},
        {L"tab\tname", "tab\\tname"},
        {L"line\nbreak", "line\\nbreak"},
        {L"back\\slash", "back\\\\slash"},
        {L"a\x01" L"b", "a\\x01b"},
        {L"\x1b[31mred", "\\x1b[31mred"},
        {L"cr\r", "cr\\x0d"},
        {L"del\x7f", "del\\x7f"},
        {L"\u00e9t\u00e9", "\xc3\xa9t\xc3\xa9"},
    };
    for (const auto& c : cases) {
        parse_tool::ListedItem item;
        item.depth = 1;
        item.facts.name = CString(c.name);
        item.facts.size = 7;
        EXPECT_EQ(parse_tool::FormatListing({item}), std::string("1\tF\t0\t7\t") + c.shown + "\n") << c.shown;
    }
}

TEST_F(ParseToolTest, AVolumeItCannotParseFailsWithAMessage)
{
    ASSERT_FALSE(fixtures::Ensure("partitioned_disks.sh").empty());
    const std::string mbr = "'" + fixtures::Path("mbr.vhdx") + "'";
    const struct {
        std::string args;
        int status;
        const char* message;
    } cases[] = {
        {Disk() + " --volume 1 --mode standard", 1, "no volume 1"},
        {mbr + " --volume 4 --mode advanced", 1, "no candidate search on a ext2/3/4 volume"},
        {Disk() + " --volume 0 --mode advanced --candidate", 2, "usage"},
        {Disk() + " --volume 0 --mode advanced --cluster x", 2, "usage"},
        // The MBR of a GPT disk gives a file-system text no parser reads.
        {"'" + fixtures::Path("gpt.vhdx") + "' --volume 0 --mode standard --list", 1, "Unknown: Not a valid drive."},
        {Disk() + " --volume 0", 2, "usage"},
        {Disk() + " --volume x --mode standard", 2, "usage"},
        {Disk() + " --volume 0 --mode quick", 2, "usage"},
        {Disk() + " --volume 0 --mode standard --search '*.jpg'", 1, "not a valid pattern: *.jpg"},
        {Disk() + " --volume 0 --mode standard --search", 2, "usage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun run = runParse(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
    // The NTFS, FAT16, FAT32, exFAT and ext4 volumes of the same disk
    // parse; the ext4 volume, fresh from mke2fs, holds its root's own entry
    // and lost+found.
    for (const char* volume : {"0", "1", "2", "3"}) {
        const ToolRun parsed = runParse(mbr + " --volume " + volume + " --mode standard");
        EXPECT_EQ(parsed.status, 0) << parsed.err;
    }
    const ToolRun extVolume = runParse(mbr + " --volume 4 --mode standard --list");
    EXPECT_EQ(extVolume.status, 0) << extVolume.err;
    EXPECT_EQ(extVolume.out, "0\tD\t0\t12288\tlost+found\n0\tD\t0\t1024\t.\n");
}

// An exFAT and a FAT32 volume on partitions of the Linux type parse as the
// same volumes do on partitions of their own types.
TEST(ParseToolLinuxTyped, AFatFamilyVolumeOnALinuxPartitionParsesAsOnItsOwnType)
{
    ASSERT_FALSE(fixtures::Ensure("linux_typed_disks.sh").empty());
    const struct {
        const char* volume;
        const char* ownTypeDisk;
        const char* ownTypeVolume;
    } cases[] = {{"0", "exfat-disk.vhdx", "0"}, {"1", "fat-disk.vhdx", "1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        const ToolRun own = runParse("'" + fixtures::Path(c.ownTypeDisk) + "' --volume " + c.ownTypeVolume +
                                     " --mode standard --list");
        ASSERT_EQ(own.status, 0) << own.err;
        EXPECT_GT(std::count(own.out.begin(), own.out.end(), '\n'), 20);
        for (const char* disk : {"linux-typed.vhdx", "linux-typed.vhd"}) {
            const ToolRun typed =
                runParse("'" + fixtures::Path(disk) + "' --volume " + c.volume + " --mode standard --list");
            EXPECT_EQ(typed.status, 0) << disk << typed.err;
            EXPECT_EQ(typed.out, own.out) << disk;
        }
    }
}

// The advanced mode on a volume whose boot sector no longer locates its
// MFT, with twelve copies of the MFT's first records of which only the
// tenth (candidate 10) keeps its runs: the candidates are searched as the
// advanced-options page searches them and the tree comes from the one
// asked for.
TEST(ParseToolAdvanced, ParsesFromTheCandidateAskedFor)
{
    ASSERT_FALSE(fixtures::Ensure("ntfs_candidates_disk.sh").empty());
    const std::string disk = "'" + fixtures::Path("ntfs-candidates.vhdx") + "' --volume 0 ";
    // The MFT itself, candidate 0.
    const ToolRun first = runParse(disk + "--mode advanced --list");
    ASSERT_EQ(first.status, 0) << first.err;
    for (const char* line : {"0\tD\t0\t0\tdocs\n1\tD\t0\t0\tnested\n2\tF\t0\t12\tdeep.txt\n1\tF\t0\t24\treport.txt\n",
                             "0\tF\t0\t168894\ttop.txt\n0\tF\t1\t24\tgone.txt\n0\tD\t0\t0\tORPHAN_ENTRY\n"})
        EXPECT_NE(first.out.find(line), std::string::npos) << first.out;
    // The boot sector still reads as NTFS, but its MFT cluster leads to no
    // MFT: the standard parse looks for the MFT on the volume, as for a
    // boot sector that is gone, and finds the same tree.
    const ToolRun standard = runParse(disk + "--mode standard --list");
    ASSERT_EQ(standard.status, 0) << standard.err;
    EXPECT_EQ(standard.out, first.out);

    const struct {
        const char* args;
        bool tree;
    } cases[] = {
        {"--candidate 0", true}, {"--candidate 10", true}, {"--candidate 10 --cluster 8", true}, {"--candidate 1", false},
        {"--candidate 12 --cluster 8", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun run = runParse(disk + "--mode advanced --list " + c.args);
        // A candidate that gives no tree says so.
        ASSERT_EQ(run.status, c.tree ? 0 : 3) << run.err;
        EXPECT_EQ(run.err.find("not listed whole: ROOT") != std::string::npos, !c.tree) << run.err;
        EXPECT_EQ(valueOf(run.err, "candidates"), "13");
        EXPECT_FALSE(valueOf(run.err, "search_seconds").empty());
        EXPECT_EQ(run.out, c.tree ? first.out : "");
    }
    // A cluster size other than the volume's gives way to the one the
    // MFT bears out, and the tool says so.
    const ToolRun wrongCluster = runParse(disk + "--mode advanced --list --candidate 10 --cluster 2");
    ASSERT_EQ(wrongCluster.status, 0) << wrongCluster.err;
    EXPECT_EQ(wrongCluster.out, first.out);
    EXPECT_NE(wrongCluster.err.find("not with the 1024-byte clusters chosen"), std::string::npos) << wrongCluster.err;

    const ToolRun missing = runParse(disk + "--mode advanced --candidate 13");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no candidate 13 (13 found)"), std::string::npos) << missing.err;
}

} // namespace
