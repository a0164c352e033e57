// Volumes of deeply nested folders, each claiming a long stretch of
// clusters that the image does not hold: the standard walks of FAT32 and
// exFAT hold what the image stores, never what the entries claim, and all
// they hold at once stays within one budget for the walk. Before, each
// level held its whole claim (2 MiB on FAT32, up to 256 MiB on exFAT) and
// the parse of about 1 MB of image ran out of memory. A folder the budget
// leaves unread, or reads in part, is reported not written whole by a save
// of the folders above it; before, that save was told whole.
#include "nested_folder_images.h"
#include "support/address_space_cap.h"
#include "support/fixtures.h"
#include "support/sparse_disk_reader.h"

#include "bench/parse_host.h"
#include "filesystems/common/directory_clusters.h"
#include "filesystems/dispatch/exfat_volume_parser.h"
#include "filesystems/dispatch/fat_volume_parser.h"
#include "filesystems/dispatch/folder_save.h"
#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct WalkCase {
    const char* name;
    bool exFat;
    // A fixed image stores every byte of its disk, zeros included.
    bool zerosStored;
};

// 1200 folders of 64 clusters of 32 KiB (2 MiB each, 2.4 GB claimed) on
// FAT32; 40 folders of 64 MiB (2.5 GiB claimed) on exFAT.
nested_folders::Shape ShapeOf(bool exFat)
{
    return exFat ? nested_folders::Shape{40, 131072, 1} : nested_folders::Shape{1200, 64, 64};
}

std::uint64_t FolderBytes(bool exFat)
{
    const nested_folders::Shape shape = ShapeOf(exFat);
    return std::uint64_t{shape.clustersPerFolder} * shape.sectorsPerCluster * 512;
}

// The folders from the root down, each the only entry of the one above;
// a folder with more than one entry ends the list with "?".
template <typename Entry>
std::vector<std::string> FolderChain(const std::vector<Entry>& entries)
{
    std::vector<std::vector<std::size_t>> children(entries.size());
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].parent < entries.size() && entries[i].parent != i)
            children[entries[i].parent].push_back(i);
    }
    std::vector<std::string> chain;
    for (std::size_t at = 0; !entries.empty() && !children[at].empty(); at = children[at].front()) {
        if (children[at].size() != 1) {
            chain.push_back("?");
            break;
        }
        std::string name = WideToUtf8(entries[children[at].front()].name.str());
        name.erase(name.find_last_not_of(' ') + 1);
        chain.push_back(name);
    }
    return chain;
}

// What a parse listed, and what a save of its first folder reported not
// written whole, as paths below the folder saved into.
struct Parsed {
    std::vector<std::string> chain;
    std::vector<std::string> notWhole;
};

// Saves the first folder of the root, as the page's Save of it does.
template <typename Entry>
std::vector<std::string> SaveFirstFolder(VolumeParser& adaptor, const std::vector<Entry>& entries,
                                         const std::string& into)
{
    std::size_t first = 1;
    while (first < entries.size() && entries[first].parent != 0)
        ++first;
    if (first >= entries.size())
        return {"no folder"};
    const CString top(Utf8ToWide(into));
    OutputNameRegistry& names = adaptor.Frame().outputNames;
    names.BeginSave(top);
    const LPARAM data = reinterpret_cast<LPARAM>(&entries[first]);
    ChildItem item;
    item.data = data;
    item.name = adaptor.Facts(data).name;
    item.folder = true;
    const CString folder = names.MakeSubfolder(top, adaptor.SaveFolderName(item));
    const FolderSaveCounts counts = DumpFolder(adaptor, data, folder, nullptr);
    names.EndSave();
    std::vector<std::string> notWhole;
    for (const CString& path : counts.notWhole) {
        std::string name = WideToUtf8(path.str());
        if (name.rfind(into + "/", 0) == 0)
            name.erase(0, into.size() + 1);
        notWhole.push_back(name);
    }
    if (counts.failed != static_cast<INT64>(notWhole.size()))
        notWhole.push_back("failed " + std::to_string(counts.failed));
    return notWhole;
}

// Parses the image as the parse thread does, then saves.
Parsed ParseAndSave(const nested_folders::Image& image, const WalkCase& c, const std::string& into)
{
    SparseDiskReader reader(image.Pieces(), image.diskBytes, c.zerosStored);
    reader.Open(CString(L""));
    if (c.exFat) {
        ExFatVolumeParser adaptor;
        Fat64Class& parser = adaptor.Parser();
        parser.InitVolume(&reader);
        if (!parser.ReadBootSector() || !parser.ReadRootCluster())
            return {{"not read"}, {}};
        parser.WalkRootDirectory();
        parser.LinkEntries();
        return {FolderChain(parser.entries), SaveFirstFolder(adaptor, parser.entries, into)};
    }
    FatVolumeParser adaptor(FatWidth::Fat32);
    FatParser& parser = adaptor.Parser();
    parser.reader = &reader;
    parser.volume.sizeText = L"4096";
    if (!parser.ParseStandard())
        return {{"not read"}, {}};
    return {FolderChain(parser.entries), SaveFirstFolder(adaptor, parser.entries, into)};
}

// The folders a save of the first one reports not written whole: those
// the budget leaves unread or reads in part, each holding its whole claim
// when zeros are stored.
std::vector<std::string> ExpectedNotWhole(const std::vector<std::string>& chain, const WalkCase& c)
{
    std::vector<std::string> cut;
    if (!c.zerosStored)
        return cut;
    // The root is one cluster, held with every folder below it.
    const nested_folders::Shape shape = ShapeOf(c.exFat);
    std::uint64_t held = std::uint64_t{shape.sectorsPerCluster} * 512;
    std::string path;
    for (std::size_t level = 0; level < chain.size(); ++level) {
        path += (level == 0 ? "" : "/") + chain[level];
        held += FolderBytes(c.exFat);
        if (held > kFolderWalkBudgetBytes)
            cut.push_back(path);
    }
    return cut;
}

// What is wrong with the folders listed and the save's report; empty when
// nothing is.
std::string FaultsOf(const Parsed& parsed, const WalkCase& c)
{
    const std::vector<std::string>& chain = parsed.chain;
    const nested_folders::Shape shape = ShapeOf(c.exFat);
    std::size_t least = shape.depth;
    std::size_t most = shape.depth;
    if (c.zerosStored) {
        // Each folder holds its whole claim here: the walk reads as many
        // as the budget holds, lists the next one and leaves the rest
        // unread.
        least = static_cast<std::size_t>(kFolderWalkBudgetBytes / FolderBytes(c.exFat));
        most = least + 2;
        if (most >= shape.depth)
            return "the budget holds every folder";
    }
    std::string faults;
    const std::vector<std::string> cut = ExpectedNotWhole(chain, c);
    if (c.zerosStored && cut.empty())
        faults += "no folder cut by the budget; ";
    if (parsed.notWhole != cut) {
        faults += "the save reported " + std::to_string(parsed.notWhole.size()) + " not written whole:";
        for (const std::string& path : parsed.notWhole)
            faults += " " + path.substr(path.rfind('/') + 1);
        faults += ", not " + std::to_string(cut.size()) + "; ";
    }
    if (chain.size() < least || chain.size() > most)
        faults += "listed " + std::to_string(chain.size()) + " levels, not " + std::to_string(least) + " to " +
                  std::to_string(most) + "; ";
    for (std::size_t level = 0; level < chain.size(); ++level) {
        const std::string expected = nested_folders::FolderName(c.exFat, static_cast<std::uint32_t>(level + 1));
        if (chain[level] != expected) {
            faults += "level " + std::to_string(level + 1) + " is " + chain[level] + ", not " + expected;
            break;
        }
    }
    return faults;
}

class NestedFolderWalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(NestedFolderWalkTest, HoldsWhatTheImageStoresWithinOneBudget)
{
    const WalkCase& c = GetParam();
    const nested_folders::Shape shape = ShapeOf(c.exFat);
    const nested_folders::Image image = c.exFat ? nested_folders::ExFat(shape) : nested_folders::Fat32(shape);
    std::uint64_t held = 0;
    for (const auto& [at, bytes] : image.Pieces())
        held += bytes.size();
    ASSERT_LT(held, std::uint64_t{1} << 20) << "about a megabyte of image";
    ASSERT_GT(std::uint64_t{shape.depth} * FolderBytes(c.exFat), std::uint64_t{2} << 30) << "claims pass the cap";

    fixtures::TempDir out("nested-folder-save");
    if (address_space_cap::SanitizerBuild()) {
        EXPECT_EQ(FaultsOf(ParseAndSave(image, c, out.path()), c), "");
        return;
    }
    // Each folder the image stores, each in the one above, within 2 GiB;
    // the save reports the folders the budget cut.
    EXPECT_TRUE(address_space_cap::EndsWithin(std::uint64_t{2} << 30, 120, [&] {
        const std::string faults = FaultsOf(ParseAndSave(image, c, out.path()), c);
        if (!faults.empty()) {
            std::fprintf(stderr, "%s\n", faults.c_str());
            ::_exit(1);
        }
    }));
}

// The parse tool's save of such a volume: the folders the budget cut are
// told apart from the files, so it never says that files of a save of no
// file could not be written.
TEST(NestedFolderWalkTool, ASaveTellsTheCutFoldersApartFromTheFiles)
{
    const WalkCase c{"ExFatFixedImage", true, true};
    const nested_folders::Image image = nested_folders::ExFat(ShapeOf(c.exFat));
    SparseDiskReader reader(image.Pieces(), image.diskBytes, c.zerosStored);
    reader.Open(CString(L""));
    parse_tool::ParseHost host(nullptr);
    ExFatVolumeParser parser;
    VolumeInfo volume;
    volume.sizeText = CString(std::to_wstring(image.diskBytes >> 20).c_str());
    host.Wire(parser, &reader, volume);
    ASSERT_EQ(host.Parse(parser, kScanModeStandard).outcome, ParseOutcome::Completed);
    std::vector<std::string> chain;
    for (const parse_tool::ListedItem& item : host.ExpandAndList())
        chain.push_back(WideToUtf8(item.facts.name.str()));
    std::vector<std::string> cut = ExpectedNotWhole(chain, c);
    ASSERT_FALSE(cut.empty());

    fixtures::TempDir out("nested-folder-tool");
    const parse_tool::SaveReport report = host.SaveAll(out.path());
    EXPECT_EQ(report.files, 0u);
    EXPECT_EQ(report.failed, 0u);
    EXPECT_TRUE(report.notWhole.empty());
    std::string expected = "warning: " + std::to_string(cut.size()) + " folders could not be listed whole\n";
    for (std::string& path : cut) {
        path = out.path() + "/" + path;
        expected += "not listed whole: " + path + "\n";
    }
    EXPECT_EQ(report.cutFolders, cut);
    EXPECT_EQ(parse_tool::SaveWarnings(report), expected);
}

INSTANTIATE_TEST_SUITE_P(Hostile, NestedFolderWalkTest,
                         ::testing::Values(WalkCase{"Fat32DynamicImage", false, false},
                                           WalkCase{"Fat32FixedImage", false, true},
                                           WalkCase{"ExFatDynamicImage", true, false},
                                           WalkCase{"ExFatFixedImage", true, true}),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
