// The parse tool on the HFS+ volume of the wizard's disk, found by the
// sector scan, in the standard and the deep mode: its listing is the
// parser's tree (checked against sleuthkit by the parser's tests), and its
// save writes every file that has data with the builder's bytes and date;
// a catalog header without its node size is read with the size the
// catalog shows, or, where it shows none, refused with the file system's
// own text.
#include "hfsplus_test_volume.h"
#include "parse_tool_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace {

using namespace hfsplus_test;
namespace fs = std::filesystem;

std::string disk() { return "'" + fixtures::Path("hfsplus-wizard.vhdx") + "'"; }

// The listing the tool prints for the parser's tree: depth, D or F, 0 (HFS+
// marks nothing deleted), size, name.
std::string listing(const HFSP& parser)
{
    std::ostringstream out;
    for (const Listed& item : List(parser)) {
        const auto depth = static_cast<std::size_t>(std::count(item.path.begin(), item.path.end(), '/'));
        out << depth << '\t' << (item.folder ? 'D' : 'F') << "\t0\t" << item.size << '\t'
            << item.path.substr(item.path.rfind('/') + 1) << '\n';
    }
    return out.str();
}

class HfsPlusParseToolTest : public ::testing::TestWithParam<ScanMode> {
protected:
    void SetUp() override { ASSERT_FALSE(EnsureImages().empty()); }
    static std::string mode() { return GetParam() == kScanModeStandard ? "standard" : "deep"; }
};

TEST_P(HfsPlusParseToolTest, ListsTheTreeAndSavesEveryFileWithData)
{
    const hfsplus_fixture::Volume volume = hfsplus_fixture::Build("tree");
    ParsedVolume v(volume.built.bytes, GetParam());
    ASSERT_TRUE(v.parsed);

    const ToolRun listed = runParse(disk() + " --scan --volume 0 --mode " + mode() + " --list");
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, listing(v.parser));
    EXPECT_EQ(valueOf(listed.err, "entries"), std::to_string(List(v.parser).size()));

    fixtures::TempDir out("hfsplus-parse-tool");
    const ToolRun saved = runParse(disk() + " --scan --volume 0 --mode " + mode() + " --save '" + out.path() + "'");
    ASSERT_EQ(saved.status, 0) << saved.err;
    // Where the tree puts each file (the deep tree puts some twice).
    std::multimap<std::string, fs::path> byName;
    for (const auto& item : fs::recursive_directory_iterator(out.path())) {
        if (item.is_regular_file())
            byName.emplace(item.path().filename().string(), item.path());
    }
    std::size_t withData = 0;
    for (const hfsplus_fixture::Entry& e : volume.entries) {
        if (e.folder)
            continue;
        SCOPED_TRACE(e.path);
        const std::string name = e.path.substr(e.path.rfind('/') + 1);
        if (e.data.empty()) {
            EXPECT_EQ(byName.count(name), 0u);
            continue;
        }
        ++withData;
        if (GetParam() == kScanModeStandard) {
            EXPECT_EQ(byName.count(name), 1u);
            EXPECT_TRUE(fs::is_regular_file(fs::path(out.path()) / e.path));
        }
        const auto [first, last] = byName.equal_range(name);
        ASSERT_NE(first, last);
        for (auto it = first; it != last; ++it) {
            EXPECT_EQ(fixtures::ReadFileBytes(it->second.string()), e.data) << it->second;
            struct stat info {};
            ASSERT_EQ(::stat(it->second.c_str(), &info), 0);
            EXPECT_EQ(info.st_mtime, std::int64_t{e.dates.attributeModify} - hfsplus_image::kUnixEpochIn1904);
        }
    }
    EXPECT_GE(byName.size(), withData);
}

INSTANTIATE_TEST_SUITE_P(Modes, HfsPlusParseToolTest, ::testing::Values(kScanModeStandard, kScanModeDeep),
                         [](const auto& param) { return param.param == kScanModeStandard ? "Standard" : "Deep"; });

// The catalog's header record gives a node size of 0, 256 or 0xFFFF: the
// tool lists what the intact volume lists, in both modes, where the header
// node's record offsets still end a node; where nothing on the volume
// gives a node size, it ends with the file system's text and a non-zero
// status instead of an empty listing.
TEST_P(HfsPlusParseToolTest, ACatalogHeaderWithoutItsNodeSizeIsReadOrRefused)
{
    const hfsplus_fixture::Volume volume = hfsplus_fixture::Build("tree");
    const std::vector<std::uint8_t>& intact = volume.built.bytes;
    const auto be32 = [&](std::size_t at) {
        return std::uint32_t{intact.at(at)} << 24 | std::uint32_t{intact.at(at + 1)} << 16 |
               std::uint32_t{intact.at(at + 2)} << 8 | intact.at(at + 3);
    };
    // The volume header's block size and the catalog's first block.
    const std::size_t header = std::size_t{be32(1024 + 288)} * be32(1024 + 40);
    const std::size_t nodeBytes = std::size_t{intact.at(header + 32)} << 8 | intact.at(header + 33);
    ParsedVolume v(intact, GetParam());
    ASSERT_TRUE(v.parsed);
    const std::string expected = listing(v.parser);
    ASSERT_FALSE(expected.empty());

    const struct {
        const char* what;
        std::uint16_t nodeSize;
        // The header node's record offsets and node count erased too.
        bool nothingElse;
    } cases[] = {
        {"node size 0", 0, false},
        {"node size 256", 256, false},
        {"node size 0xFFFF", 0xFFFF, false},
        {"no node size anywhere", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = intact;
        bytes.at(header + 32) = static_cast<std::uint8_t>(c.nodeSize >> 8);
        bytes.at(header + 33) = static_cast<std::uint8_t>(c.nodeSize);
        if (c.nothingElse) {
            std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(header + nodeBytes - 6), 6, 0);
            std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(header + 36), 4, 0);
        }
        fixtures::TempDir dir("hfsplus-node-size");
        fixtures::WriteFileBytes(dir / "volume.raw", bytes);
        fixtures::CommandOutput("qemu-img convert -f raw -O vhdx " + fixtures::ShellQuoted(dir / "volume.raw") + " " +
                                fixtures::ShellQuoted(dir / "disk.vhdx"));
        const ToolRun run =
            runParse(fixtures::ShellQuoted(dir / "disk.vhdx") + " --scan --volume 0 --mode " + mode() + " --list");
        if (c.nothingElse) {
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_NE(run.err.find("parse: Scanning process Aborted....\n"), std::string::npos) << run.err;
            EXPECT_TRUE(run.out.empty());
        } else {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.out, expected);
        }
    }
}

} // namespace
