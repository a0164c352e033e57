// The tests' HFS+ builder checked by two readers that share none of its
// code: sleuthkit (fls, icat, istat) and Debian's hfsplus tools (hpmount,
// hpls, hpcopy). Each must list what the builder put in, with its sizes,
// dates and bytes, so the parser's tests do not rest on a builder that
// shares its mistakes.
#include "hfsplus_test_volume.h"
#include "sleuthkit_oracle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

namespace {

using namespace hfsplus_test;

// The special files sleuthkit lists besides the tree.
bool isSpecialFile(const std::string& path) { return !path.empty() && path[0] == '$'; }

// The exit status of a shell command, its output dropped.
int exitStatus(const std::string& command)
{
    const std::string status = fixtures::CommandOutput(command + " >/dev/null 2>&1; echo $?");
    return status.empty() ? -1 : std::atoi(status.c_str());
}

class HfsPlusBuilderTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(EnsureImages().empty());
        m_volume = hfsplus_fixture::Build(GetParam());
        m_image = VolumeImage(GetParam());
        ASSERT_EQ(fixtures::ReadFileBytes(m_image), m_volume.built.bytes) << "the fixture image is out of date";
    }

    hfsplus_fixture::Volume m_volume;
    std::string m_image;
};

TEST_P(HfsPlusBuilderTest, SleuthkitListsEveryEntryAndReadsItsBytesAndDates)
{
    std::map<std::uint64_t, std::string> listed;
    for (const sleuthkit::FlsLine& line : sleuthkit::Fls(m_image, "hfs")) {
        if (!isSpecialFile(line.path))
            listed[line.inode] = line.path;
    }
    std::map<std::uint64_t, std::string> expected;
    for (const hfsplus_fixture::Entry& e : m_volume.entries) {
        if (!e.inFreeNode)
            expected[e.cnid] = e.path;
    }
    ASSERT_EQ(listed, expected);

    for (const hfsplus_fixture::Entry& e : m_volume.entries) {
        if (e.folder || e.inFreeNode)
            continue;
        EXPECT_EQ(sleuthkit::Icat(m_image, e.cnid, "", "hfs"), e.data) << e.path;
    }
    // Dates of one file, so their places in the record are right.
    const hfsplus_fixture::Entry& file = m_volume.entries[1];
    auto times = sleuthkit::IstatTimes(m_image, file.cnid, "hfs");
    const std::int64_t epoch = hfsplus_image::kUnixEpochIn1904;
    EXPECT_EQ(times["Created:"].seconds, std::int64_t{file.dates.create} - epoch);
    EXPECT_EQ(times["Content Modified:"].seconds, std::int64_t{file.dates.contentModify} - epoch);
    EXPECT_EQ(times["Attributes Modified:"].seconds, std::int64_t{file.dates.attributeModify} - epoch);
    EXPECT_EQ(times["Accessed:"].seconds, std::int64_t{file.dates.access} - epoch);
}

// libhfsp looks for the alternate volume header in the volume's second
// sector rather than at its end; the image it reads is given a copy there
// (the sector is otherwise unused boot space). Its tools take no paths: a
// folder is reached by mounting afresh and changing into it.
TEST_P(HfsPlusBuilderTest, HfsplusToolsListAndCopyWhatWasPutIn)
{
    fixtures::TempDir dir("hfsplus-tools");
    std::vector<std::uint8_t> bytes = m_volume.built.bytes;
    std::copy_n(bytes.begin() + 1024, 512, bytes.begin() + 512);
    const std::string image = dir / "volume.raw";
    fixtures::WriteFileBytes(image, bytes);
    // The tools keep their state in the home folder.
    const std::string env = "HOME='" + dir.path() + "' ";
    auto enter = [&](const std::string& folder) {
        exitStatus(env + "hpumount");
        int status = exitStatus(env + "hpmount -r " + fixtures::ShellQuoted(image));
        std::istringstream parts(folder);
        for (std::string part; status == 0 && std::getline(parts, part, '/');)
            status = exitStatus(env + "hpcd " + fixtures::ShellQuoted(part));
        return status == 0;
    };

    std::vector<const hfsplus_fixture::Entry*> folders{nullptr};
    for (const hfsplus_fixture::Entry& e : m_volume.entries) {
        if (e.folder)
            folders.push_back(&e);
    }
    for (const hfsplus_fixture::Entry* folder : folders) {
        const std::string path = folder != nullptr ? folder->path : "";
        const std::uint32_t cnid = folder != nullptr ? folder->cnid : hfsplus_image::VolumeBuilder::kRootCnid;
        ASSERT_TRUE(enter(path)) << path;
        // hpls -l: kind, size and name of every file of the folder. It
        // shows only the ASCII characters of a name, and long names cut.
        std::set<std::pair<std::string, std::uint64_t>> shown;
        std::istringstream lines(fixtures::CommandOutput(env + "hpls -l 2>&1"));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string kind, slash, month, day, year, name;
            std::uint64_t size = 0;
            std::uint64_t resource = 0;
            fields >> kind >> slash >> size >> resource >> month >> day >> year;
            fields.get();
            std::getline(fields, name);
            if (kind == "f" && name.size() < 200)
                shown.insert({name, size});
        }
        std::set<std::pair<std::string, std::uint64_t>> expected;
        for (const hfsplus_fixture::Entry& e : m_volume.entries) {
            if (e.parent != cnid || e.folder || e.inFreeNode)
                continue;
            std::string ascii;
            for (char c : e.path.substr(path.empty() ? 0 : path.size() + 1)) {
                if (static_cast<unsigned char>(c) < 0x80)
                    ascii += c;
            }
            if (ascii.size() < 200)
                expected.insert({ascii, e.data.size()});
        }
        EXPECT_EQ(shown, expected) << path;

        for (const hfsplus_fixture::Entry& e : m_volume.entries) {
            if (e.parent != cnid || e.folder || e.inFreeNode)
                continue;
            const std::string name = e.path.substr(path.empty() ? 0 : path.size() + 1);
            if (!std::all_of(name.begin(), name.end(), [](char c) { return c > 0; }) || name.size() > 200)
                continue;
            const std::string copy = dir / "copy";
            ASSERT_EQ(exitStatus(env + "hpcopy -r " + fixtures::ShellQuoted(name) + " " + fixtures::ShellQuoted(copy)), 0)
                << e.path;
            EXPECT_EQ(fixtures::ReadFileBytes(copy), e.data) << e.path;
        }
    }
    exitStatus(env + "hpumount");
}

INSTANTIATE_TEST_SUITE_P(Volumes, HfsPlusBuilderTest, ::testing::ValuesIn(hfsplus_fixture::VolumeNames()),
                         [](const auto& param) {
                             std::string name = param.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return "v" + name;
                         });

} // namespace
