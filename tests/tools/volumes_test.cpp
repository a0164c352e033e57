// The volumes tool: its lines for both discoveries on real disks, its
// range options, its time line on standard error, its failures.
#include "support/fixtures.h"
#include "support/partitioned_disk_volumes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

using partitioned_disks::Lines;

// "seconds <decimal>" and a line end, nothing else.
bool IsSecondsLine(const std::string& text)
{
    // The text must be exactly one line. For example, "seconds 0.01\n" passes, but "seconds 3\n"
    // fails because a dot is required. A second newline inside the number also fails the character
    // check.
    const std::string prefix = "seconds ";
    if (text.rfind(prefix, 0) != 0 || text.size() < prefix.size() + 2 || text.back() != '\n')
        return false;
    const std::string number = text.substr(prefix.size(), text.size() - prefix.size() - 1);
    return number.find_first_not_of("0123456789.") == std::string::npos && number.find('.') != std::string::npos;
}

struct CommandResult {
    int status = -1;
    Lines lines;
    std::string err;
};

// Standard error goes to a file in a temporary directory, so it can be checked apart from the
// lines. The file is read after pclose, once the tool has ended, and before `dir` is removed at
// return.
CommandResult RunVolumes(const std::string& args)
{
    fixtures::TempDir dir("volumes");
    const std::string errPath = dir / "stderr";
    CommandResult result;
    FILE* pipe = ::popen((std::string(VOLUMES_TOOL) + " " + args + " 2>'" + errPath + "'").c_str(), "r");
    if (pipe == nullptr)
        return result;
    std::string out;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr)
        out += buffer.data();
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // getline drops each newline, and a final newline gives no empty last entry, so `lines` holds
    // just the printed lines.
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        result.lines.push_back(line);
    const auto err = fixtures::ReadFileBytes(errPath);
    result.err.assign(err.begin(), err.end());
    return result;
}

TEST(VolumesTool, PrintsTheVolumesOfEachDiscovery)
{
    ASSERT_FALSE(fixtures::Ensure("partitioned_disks.sh").empty());
    struct Case {
        const char* disk;
        const char* options;
        const Lines& lines;
    };
    // The --first and --last values in the last case equal the last field of these two lines. Both
    // volumes at the range's ends are therefore listed.
    const Lines mbrRange = {"0\tFAT16\t128  MB\t34816", "1\tFAT32\t64  MB\t299008"};
    const Case cases[] = {
        {"mbr", "", partitioned_disks::kMbrTable},
        {"gpt", "--gpt", partitioned_disks::kGptTable},
        {"gpt", "", partitioned_disks::kGptDiskAsMbr},
        {"mbr", "--scan", partitioned_disks::kMbrScan},
        {"gpt", "--scan", partitioned_disks::kGptScan},
        // The chunk that holds the last sector is examined whole.
        {"mbr", "--first 34816 --scan --last 299008", mbrRange},
    };
    // Every case runs on the ".vhdx" and the ".vhd" form of the same disk with the same expected
    // lines, so the output does not depend on the image format.
    for (const char* extension : {".vhdx", ".vhd"}) {
        for (const Case& c : cases) {
            const std::string image = fixtures::Path(std::string(c.disk) + extension);
            const CommandResult r = RunVolumes("'" + image + "' " + c.options);
            EXPECT_EQ(r.status, 0) << image << " " << c.options;
            EXPECT_EQ(r.lines, c.lines) << image << " " << c.options;
            // No stdout line carries the time. It must be the only thing written to standard
            // error.
            EXPECT_TRUE(IsSecondsLine(r.err)) << r.err;
        }
    }
}

// fdisk types every new partition 0x83: one formatted exFAT and one FAT32
// afterwards are listed as their boot sectors say, sized by the table.
TEST(VolumesTool, ListsWhatTheBootSectorOfALinuxTypedPartitionSays)
{
    ASSERT_FALSE(fixtures::Ensure("linux_typed_disks.sh").empty());
    for (const char* extension : {".vhdx", ".vhd"}) {
        const std::string image = fixtures::Path(std::string("linux-typed") + extension);
        const CommandResult r = RunVolumes("'" + image + "'");
        EXPECT_EQ(r.status, 0) << image;
        // Each partition gets its own line: index, the file system its boot sector names, size,
        // then the start sector from the table.
        EXPECT_EQ(r.lines, (Lines{"0\tFAT64\t64   MB\t2048", "1\tFAT32\t64   MB\t133120"})) << image;
    }
}

TEST(VolumesTool, RejectsBadArgumentsAndImages)
{
    fixtures::TempDir dir("volumes-bad");
    fixtures::WriteFileBytes(dir / "junk.vhdx", std::vector<std::uint8_t>(8192, 7));
    const std::string image = fixtures::Path("mbr.vhdx");
    // Exit 2 covers bad command lines: no image, an option missing its value, a bad or negative
    // number, an unknown option, or two images. Exit 1 covers a file that cannot be opened as an
    // image.
    const struct {
        std::string args;
        int status;
    } cases[] = {
        {"", 2},
        {"'" + image + "' --first", 2},
        {"'" + image + "' --scan --last 12x", 2},
        {"'" + image + "' --first -5", 2},
        {"'" + image + "' --verbose", 2},
        {"'" + image + "' '" + image + "'", 2},
        {"'" + (dir / "junk.vhdx") + "'", 1},
        {"'" + (dir / "missing.vhd") + "'", 1},
    };
    for (const auto& c : cases) {
        const CommandResult r = RunVolumes(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        // On every failure nothing is printed to standard output.
        EXPECT_TRUE(r.lines.empty()) << c.args;
    }
}

} // namespace
