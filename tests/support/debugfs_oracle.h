// debugfs as an independent oracle for the ext parser: what it says of an
// inode (type, size, times, a fast symlink's target) and the data it dumps.
// One debugfs process serves a whole list of inodes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace debugfs {

struct Time {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
};

struct InodeFacts {
    // "regular", "directory", "symlink", ...
    std::string type;
    std::uint64_t size = 0;
    Time changed;
    Time accessed;
    Time modified;
    bool fastLink = false;
    std::string fastLinkTarget;
};

std::map<std::uint64_t, InodeFacts> Stat(const std::string& image, const std::vector<std::uint64_t>& inodes);

// Dumps each inode's data into folder/<inode>; the map holds the files
// debugfs wrote.
std::map<std::uint64_t, std::string> Dump(const std::string& image, const std::vector<std::uint64_t>& inodes,
                                          const std::string& folder);

// Writes every folder and file below the root into `folder`, as "rdump"
// does.
void DumpTree(const std::string& image, const std::string& folder);

// The data blocks of the folder or file at `path`, from "blocks".
std::vector<std::uint64_t> Blocks(const std::string& image, const std::string& path);

// Group g's inode table's first block, from "stats".
std::vector<std::uint64_t> InodeTables(const std::string& image);

// One copy of the group descriptors (or of one meta group's block of
// them), as dumpe2fs places it: the group it lies in and its blocks.
struct DescriptorCopy {
    std::uint64_t group = 0;
    std::uint64_t first = 0;
    std::uint64_t last = 0;
};
std::vector<DescriptorCopy> DescriptorCopies(const std::string& image);

// Runs the commands on the image in one writable debugfs (to build a test
// volume); false when debugfs did not take them all.
bool Change(const std::string& image, const std::vector<std::string>& commands);

} // namespace debugfs
