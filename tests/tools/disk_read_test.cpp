// The disk_read tool's interface: its output lines, its option order, its
// SHA-256 against sha256sum of qemu-img's raw conversion, its failure exit.
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct CommandResult {
    int status = -1;
    std::string out;
};

// Runs the command through the shell with its standard error sent to /dev/null, so `out` holds
// standard output alone. fgets stops at each newline or after 4095 characters, and appending every
// chunk keeps long lines whole.
CommandResult run(const std::string& command)
{
    CommandResult result;
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return result;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr)
        result.out += buffer.data();
    const int status = ::pclose(pipe);
    // pclose gives a wait status, not an exit code. A command ended by a signal maps to -1, the
    // same value `status` keeps when popen fails.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// True when the output has the line "<key> <decimal number>".
bool hasNumberLine(const std::string& out, const std::string& key)
{
    // Only the first line that starts with "<key> " decides the result. For example, "seconds
    // 0.42" passes, while "seconds " (empty value) and "seconds 2s" fail. A value made only of
    // digits and dots is accepted.
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        const std::string line = out.substr(start, end - start);
        if (line.rfind(key + " ", 0) == 0) {
            const std::string value = line.substr(key.size() + 1);
            return !value.empty() && value.find_first_not_of("0123456789.") == std::string::npos;
        }
        // After a last line with no newline, `end` is out.size(), so `start` passes the end and
        // the loop stops.
        start = end + 1;
    }
    return false;
}

std::string sha256sum(const std::string& path)
{
    // The path is single-quoted so spaces survive the shell. The first 64 characters are the hex
    // digest. If sha256sum fails, the string is shorter, which the size assertion in the test
    // catches.
    const CommandResult r = run("sha256sum '" + path + "'");
    return r.out.substr(0, 64);
}

TEST(DiskReadTool, PrintsTimesAndTheDiskHashInAnyOptionOrder)
{
    ASSERT_FALSE(fixtures::Ensure("disk_images.sh").empty());
    // Each image is checked against its ".qemu.raw" file, a raw conversion made alongside it.
    for (const char* image : {"small.vhdx", "small.vhd", "small.vdi", "small.vmdk", "disk6g-chs.vhd"}) {
        const std::string path = fixtures::Path(image);
        const std::string want = sha256sum(path + ".qemu.raw");
        ASSERT_EQ(want.size(), 64u);
        // The same image is run twice, with the path before and after --sha256, so option order
        // cannot change the output.
        for (const std::string& args : {"'" + path + "' --sha256", "--sha256 '" + path + "'"}) {
            const CommandResult r = run(std::string(DISK_READ_TOOL) + " " + args);
            EXPECT_EQ(r.status, 0) << image;
            EXPECT_TRUE(hasNumberLine(r.out, "seconds")) << r.out;
            EXPECT_TRUE(hasNumberLine(r.out, "mib_per_s")) << r.out;
            // The trailing "\n" makes the digest end the line, so a longer or truncated hash does
            // not match.
            EXPECT_NE(r.out.find("sha256 " + want + "\n"), std::string::npos) << image << "\n" << r.out;
        }
    }
    // Without the option no hash line is printed.
    const CommandResult plain = run(std::string(DISK_READ_TOOL) + " '" + fixtures::Path("small.vhd") + "'");
    EXPECT_EQ(plain.out.find("sha256"), std::string::npos);
}

TEST(DiskReadTool, FailsOnAFileNoReaderOpens)
{
    fixtures::TempDir dir("notimage");
    // 8192 bytes, each 7, under a ".vhdx" name, so the extension alone must not get the file
    // opened.
    fixtures::WriteFileBytes(dir / "junk.vhdx", std::vector<std::uint8_t>(8192, 7));
    EXPECT_NE(run(std::string(DISK_READ_TOOL) + " '" + (dir / "junk.vhdx") + "'").status, 0);
    EXPECT_NE(run(std::string(DISK_READ_TOOL) + " '" + (dir / "missing.vhd") + "'").status, 0);
    // With no arguments at all the tool must also fail.
    EXPECT_NE(run(std::string(DISK_READ_TOOL)).status, 0);
}

} // namespace
