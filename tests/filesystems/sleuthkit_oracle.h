// Sleuthkit's fls, icat and istat as independent oracles for the
// parsers' listing, data and times. The file-system type ("hfs", ...) is
// given where sleuthkit should not guess it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sleuthkit {

struct FlsLine {
    // The type from the MFT record ('r' file, 'd' directory, 'V' virtual).
    char metaType = 0;
    bool deleted = false;
    std::uint64_t inode = 0;
    // The attribute the line is about ("128-2"), empty when fls gives none.
    std::string attribute;
    // Path below the root; a named stream's line keeps its ":stream".
    std::string path;
};

// A path as fls shows it: control characters as '^'.
std::string AsFlsShows(const std::wstring& path);

// fls -r -p over a raw volume image.
std::vector<FlsLine> Fls(const std::string& volumeImage, const std::string& fsType = "");

// icat of one attribute ("128-2") of a record; of its default data when
// the attribute is empty.
std::vector<std::uint8_t> Icat(const std::string& volumeImage, std::uint64_t inode, const std::string& attribute,
                               const std::string& fsType = "");

struct Time {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
};

// The $STANDARD_INFORMATION times istat shows: created, file modified,
// accessed.
struct StandardTimes {
    Time created;
    Time modified;
    Time accessed;
};
bool Istat(const std::string& volumeImage, std::uint64_t inode, StandardTimes& times);

// One line of `fls -r -m /`: a file's path below the root (without the
// " (deleted)" fls adds), its inode, type, size and times in seconds.
struct BodyLine {
    std::string path;
    std::uint64_t inode = 0;
    char metaType = 0;
    bool deleted = false;
    std::uint64_t size = 0;
    std::int64_t accessed = 0;
    std::int64_t modified = 0;
    std::int64_t created = 0;
};
std::vector<BodyLine> FlsBody(const std::string& volumeImage);

// tsk_recover -e: every file, deleted ones included, written below
// `folder` under its path (files without data are not written). False when
// the tool failed.
bool RecoverAll(const std::string& volumeImage, const std::string& folder);

// Every time istat shows for a record, by its label ("Created:",
// "Content Modified:", ...), in UTC.
std::map<std::string, Time> IstatTimes(const std::string& volumeImage, std::uint64_t inode,
                                       const std::string& fsType = "");

} // namespace sleuthkit
