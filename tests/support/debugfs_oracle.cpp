/*
 * Runs debugfs as a second opinion on an ext image. Each query writes its debugfs commands to a
 * temporary script and runs a single debugfs process over that script. The captured output is then
 * split back into one line list per command. Stat, Dump, DumpTree, Blocks and InodeTables parse
 * those lists, and Change reuses the same runner in writable mode. DescriptorCopies reads the
 * listing of dumpe2fs instead of debugfs.
 */
#include "debugfs_oracle.h"

#include "fixtures.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace debugfs {

namespace {

using fixtures::CommandOutput;
using fixtures::ShellQuoted;

// Runs the commands in one debugfs (read-only, dates in UTC) and returns
// each command's output lines.
std::vector<std::vector<std::string>> runCommands(const std::string& image, const std::vector<std::string>& commands,
                                                  bool writable = false)
{
    // mkstemp replaces the XXXXXX in place. If the script file cannot be created, no outputs come
    // back at all, and callers then find nothing to parse.
    char name[] = "/tmp/recovery-debugfs-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0)
        return {};
    ::close(fd);
    {
        // The stream sits in its own block so that the script is flushed and closed before debugfs
        // opens it.
        std::ofstream script(name);
        for (const std::string& command : commands)
            script << command << '\n';
    }
    // /usr/sbin and /sbin are appended to PATH so the tools are found for users whose PATH lacks
    // them. Standard error is discarded, so only what debugfs prints to standard output is parsed.
    // The script is unlinked after the output has been read, which is after the process has ended.
    std::istringstream text(CommandOutput(std::string("TZ=UTC PATH=$PATH:/usr/sbin:/sbin debugfs ") + (writable ? "-w " : "") + "-f " + ShellQuoted(name) + " " + ShellQuoted(image) +
                                " 2>/dev/null"));
    ::unlink(name);
    std::vector<std::vector<std::string>> outputs;
    std::string line;
    // A line that starts with the "debugfs: " echo opens the next command's list, and anything
    // printed before the first echo is dropped. outputs[i] therefore belongs to commands[i] only
    // while debugfs echoes every command.
    while (std::getline(text, line)) {
        if (line.rfind("debugfs: ", 0) == 0)
            outputs.emplace_back();
        else if (!outputs.empty())
            outputs.back().push_back(line);
    }
    return outputs;
}

// " mtime: 0x5e0d5da5:1dcd6500 -- Thu Jan  2 03:04:05 2020" (the extra
// word only with large inodes)
bool parseTime(const std::string& line, const char* field, Time& time)
{
    // The field must begin the line or follow a space, so it is not matched inside a longer word.
    // Only its first occurrence is tried.
    const auto at = line.find(field);
    if (at == std::string::npos || (at != 0 && line[at - 1] != ' '))
        return false;
    const auto dashes = line.find(" -- ");
    if (dashes == std::string::npos)
        return false;
    // The nanoseconds are the hex digits between the colon after "0x" and " -- ". The low two bits
    // of that word are epoch bits, so shifting right by 2 leaves nanoseconds: 0x1dcd6500 >> 2
    // gives 125000000. When there is no such colon, the nanoseconds keep their earlier value.
    const auto colon = line.find(':', line.find("0x", at) + 2);
    if (colon != std::string::npos && colon < dashes)
        time.nanoseconds = static_cast<std::uint32_t>(std::stoul(line.substr(colon + 1, dashes - colon - 1), nullptr, 16) >> 2);
    // The seconds come from the readable date, not the hex field. timegm reads that date as UTC,
    // which matches the TZ=UTC that debugfs ran with.
    std::tm fields{};
    if (::strptime(line.c_str() + dashes + 4, "%a %b %d %H:%M:%S %Y", &fields) == nullptr)
        return false;
    time.seconds = ::timegm(&fields);
    return true;
}

} // namespace

std::map<std::uint64_t, InodeFacts> Stat(const std::string& image, const std::vector<std::uint64_t>& inodes)
{
    std::vector<std::string> commands;
    for (std::uint64_t inode : inodes)
        commands.push_back("stat <" + std::to_string(inode) + ">");
    // One debugfs answers every inode, and outputs[i] is the answer for inodes[i]. An inode with
    // no output list is left out of the map. A repeated inode number shares one entry, and its
    // later lines overwrite the earlier ones.
    const auto outputs = runCommands(image, commands);
    std::map<std::uint64_t, InodeFacts> facts;
    for (std::size_t i = 0; i < outputs.size() && i < inodes.size(); ++i) {
        InodeFacts& f = facts[inodes[i]];
        for (const std::string& line : outputs[i]) {
            // The type is the word after "Type: " on the line that starts with "Inode: ", up to
            // the next space.
            if (line.rfind("Inode: ", 0) == 0) {
                const auto type = line.find("Type: ");
                if (type != std::string::npos)
                    f.type = line.substr(type + 6, line.find(' ', type + 6) - type - 6);
            }
            const auto size = line.find("Size: ");
            // The size is read only from the line that starts with "User:". Other lines may also
            // contain "Size: ", and those are not used.
            if (line.rfind("User:", 0) == 0 && size != std::string::npos)
                f.size = std::stoull(line.substr(size + 6));
            parseTime(line, "ctime: ", f.changed);
            parseTime(line, "atime: ", f.accessed);
            parseTime(line, "mtime: ", f.modified);
            const std::string link = "Fast link dest: \"";
            // The target is everything after the opening quote except the final character, which
            // is the closing quote.
            if (line.rfind(link, 0) == 0 && line.size() > link.size()) {
                f.fastLink = true;
                f.fastLinkTarget = line.substr(link.size(), line.size() - link.size() - 1);
            }
        }
    }
    return facts;
}

std::map<std::uint64_t, std::string> Dump(const std::string& image, const std::vector<std::uint64_t>& inodes,
                                          const std::string& folder)
{
    std::vector<std::string> commands;
    for (std::uint64_t inode : inodes)
        commands.push_back("dump <" + std::to_string(inode) + "> " + folder + "/" + std::to_string(inode));
    runCommands(image, commands);
    std::map<std::uint64_t, std::string> dumped;
    // Success is judged by whether the dump file exists afterwards, not by what debugfs printed.
    // The map holds only the inodes whose file was created.
    for (std::uint64_t inode : inodes) {
        const std::string path = folder + "/" + std::to_string(inode);
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0)
            dumped[inode] = path;
    }
    return dumped;
}

// A single rdump of the root writes the whole tree. Nothing is returned; the caller inspects the
// folder itself.
void DumpTree(const std::string& image, const std::string& folder) { runCommands(image, {"rdump / " + folder}); }

std::vector<std::uint64_t> Blocks(const std::string& image, const std::string& path)
{
    std::vector<std::uint64_t> blocks;
    const auto outputs = runCommands(image, {"blocks " + path});
    if (outputs.empty())
        return blocks;
    // Every whitespace-separated number on the first command's lines is collected. Parsing a line
    // stops at its first token that is not a number.
    for (const std::string& line : outputs[0]) {
        std::istringstream numbers(line);
        std::uint64_t block = 0;
        while (numbers >> block)
            blocks.push_back(block);
    }
    return blocks;
}

std::vector<std::uint64_t> InodeTables(const std::string& image)
{
    std::vector<std::uint64_t> tables;
    const auto outputs = runCommands(image, {"stats"});
    if (outputs.empty())
        return tables;
    // " Group  2: block bitmap at 2051, inode bitmap at 2052, inode table at 2053"
    for (const std::string& line : outputs[0]) {
        // "inode table at " is 15 characters long, so the number starts right after it. Tables are
        // pushed in listing order, so tables[g] is group g's table as long as stats lists the
        // groups in order.
        const auto at = line.find("inode table at ");
        if (line.rfind(" Group", 0) == 0 && at != std::string::npos)
            tables.push_back(std::stoull(line.substr(at + 15)));
    }
    return tables;
}

std::vector<DescriptorCopy> DescriptorCopies(const std::string& image)
{
    std::vector<DescriptorCopy> copies;
    // dumpe2fs is run directly from the shell, with no script file.
    std::istringstream text(
        CommandOutput("PATH=$PATH:/usr/sbin:/sbin dumpe2fs " + ShellQuoted(image) + " 2>/dev/null"));
    std::string line;
    std::uint64_t group = 0;
    // "Group 16: (Blocks ...", then "  Primary superblock at 1, Group
    // descriptors at 2-2" or "  Group descriptor at 16385".
    while (std::getline(text, line)) {
        // A line that is "Group " followed by a digit starts a group. Its number is credited to
        // the descriptor lines that follow it, and lines before the first group count as group 0.
        if (line.rfind("Group ", 0) == 0 && line.size() > 6 && std::isdigit(static_cast<unsigned char>(line[6])) != 0) {
            group = std::stoull(line.substr(6));
            continue;
        }
        // The two phrasings differ before " at" (singular against plural), so one line matches at
        // most one of them and yields at most one copy.
        for (const char* field : {"Group descriptors at ", "Group descriptor at "}) {
            const auto at = line.find(field);
            if (at == std::string::npos)
                continue;
            std::size_t used = 0;
            const std::string rest = line.substr(at + std::string(field).size());
            DescriptorCopy copy;
            copy.group = group;
            copy.first = std::stoull(rest, &used);
            // "2-2" gives first 2 and last 2. A single "16385" gives first and last both 16385.
            copy.last = rest.size() > used && rest[used] == '-' ? std::stoull(rest.substr(used + 1)) : copy.first;
            copies.push_back(copy);
        }
    }
    return copies;
}

bool Change(const std::string& image, const std::vector<std::string>& commands)
{
    // The result is true when debugfs echoed as many commands as were given. An empty command list
    // yields zero outputs and so also returns true.
    return runCommands(image, commands, true).size() == commands.size();
}

} // namespace debugfs
