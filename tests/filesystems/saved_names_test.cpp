// Every file saved under its own name, in every file system: names with
// blanks or control characters at either end are written as the volume
// stores them, and where a deleted entry and a live one share a name the
// live one keeps it and the deleted one is numbered. Each volume is saved
// as the parse tool saves it and compared, file by file, with the tree its
// fixture says a save must write (the files as they were put in).
#include "support/fixtures.h"
#include "support/hfsplus_image_builder.h"
#include "support/memory_disk_reader.h"

#include "bench/parse_host.h"
#include "filesystems/dispatch/volume_parser.h"
#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;

// Relative path (UTF-8, '/'-separated) to bytes, of every regular file
// and folder (its path ending in '/', no bytes) below `root` whose first
// path component is in `tops` (all when empty).
std::map<std::string, std::string> filesBelow(const fs::path& root, const std::set<std::string>& tops = {})
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const fs::path relative = entry.path().lexically_relative(root);
        if (!tops.empty() && tops.count(relative.begin()->string()) == 0)
            continue;
        if (entry.is_directory()) {
            files[relative.generic_string() + "/"] = "";
        } else if (entry.is_regular_file()) {
            const auto bytes = fixtures::ReadFileBytes(entry.path().string());
            files[relative.generic_string()] = std::string(bytes.begin(), bytes.end());
        }
    }
    return files;
}

// A volume and the files a save of all of it writes below the top folders
// they lie in (system files and other folders are not compared).
struct NamedVolume {
    std::vector<std::uint8_t> bytes;
    std::map<std::string, std::string> expected;
};

NamedVolume fromFixture(const std::string& name)
{
    NamedVolume volume;
    if (fixtures::Ensure("saved_names_images.sh").empty())
        return volume;
    volume.bytes = fixtures::ReadFileBytes(fixtures::Path(name + ".raw"));
    volume.expected = filesBelow(fixtures::Path(name + "-expected"));
    return volume;
}

// HFS+, which Debian cannot write: the tests' builder, with the same names.
NamedVolume hfsPlusVolume()
{
    using namespace hfsplus_image;
    VolumeBuilder builder(Geometry{}, u"NAMES");
    NamedVolume volume;
    std::map<std::string, std::uint32_t> folders{{"", VolumeBuilder::kRootCnid}};
    const auto folderOf = [&](const std::string& path) {
        std::string at;
        std::size_t start = 0;
        for (std::size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1) {
            const std::string parent = at;
            at = path.substr(0, slash);
            if (folders.count(at) == 0) {
                folders[at] = builder.AddFolder(folders.at(parent), Utf16(path.substr(start, slash - start)));
                volume.expected[at + "/"] = "";
            }
        }
        return folders.at(at);
    };
    for (const std::string path :
         {"names/x", "names/x ", "names/ x", "names/\tx", "names/x\n", "names/  ", "names/d/f", "names/d /f",
          "names/ d/f", "names/ /x"}) {
        const std::string text = "file " + path + "\n";
        const std::uint32_t parent = folderOf(path);
        builder.AddFile(parent, Utf16(path.substr(path.rfind('/') + 1)), std::vector<std::uint8_t>(text.begin(), text.end()));
        volume.expected[path] = text;
    }
    volume.bytes = builder.Build().bytes;
    return volume;
}

struct Case {
    const char* what;
    const wchar_t* fileSystem;
    std::function<NamedVolume()> volume;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

class SavedNames : public ::testing::TestWithParam<Case> {};

TEST_P(SavedNames, EveryFileUnderItsOwnNameAndTheLiveOneUnderThePlainName)
{
    const Case& c = GetParam();
    const NamedVolume volume = c.volume();
    ASSERT_FALSE(volume.bytes.empty()) << "the fixture volume was not built";
    ASSERT_FALSE(volume.expected.empty());

    MemoryDiskReader reader(volume.bytes);
    reader.Open(CString(L""));
    VolumeInfo info;
    info.fileSystem = c.fileSystem;
    info.sizeText = CString(std::to_wstring(volume.bytes.size() >> 20).c_str());
    DispatchDecision decision = DispatchVolume(info, &reader);
    ASSERT_EQ(decision.action, DispatchAction::Start);
    parse_tool::ParseHost host(nullptr);
    host.Wire(*decision.parser, &reader, info);
    ASSERT_EQ(host.Parse(*decision.parser, kScanModeStandard).outcome, ParseOutcome::Completed);

    fixtures::TempDir out("saved-names");
    const parse_tool::SaveReport report = host.SaveAll(out.path());
    EXPECT_EQ(report.failed, 0u);
    std::set<std::string> tops;
    for (const auto& [path, bytes] : volume.expected)
        tops.insert(path.substr(0, path.find('/')));
    EXPECT_EQ(filesBelow(out.path(), tops), volume.expected);
}

INSTANTIATE_TEST_SUITE_P(
    FileSystems, SavedNames,
    ::testing::Values(Case{"ext4", L"extX", [] { return fromFixture("saved-names-ext4"); }},
                      Case{"exFAT", L"exFat", [] { return fromFixture("saved-names-exfat"); }},
                      Case{"FAT16", L"FAT16", [] { return fromFixture("saved-names-fat16"); }},
                      Case{"NTFS", L"NTFS", [] { return fromFixture("saved-names-ntfs"); }},
                      Case{"HFSplus", L"HFS+", hfsPlusVolume}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.what); });

} // namespace
