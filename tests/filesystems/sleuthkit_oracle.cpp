/*
 * Runs The Sleuth Kit's command-line tools (fls, icat, istat, tsk_recover) on a volume image
 * through CommandOutput or `std::system`, and turns their text output into values the tests
 * compare against. The image path is shell-quoted. An optional file-system type becomes `-f type`,
 * and an empty type leaves it out. Output rows that do not have the expected shape are skipped, so
 * unreadable output gives fewer entries rather than an error. `parseTime` is shared by Istat and
 * IstatTimes. Both ask istat for UTC (`-z UTC`), and `parseTime` reads its times with `timegm` to
 * match.
 */
#include "sleuthkit_oracle.h"

#include "support/fixtures.h"

#include "platform/win32/text_encoding.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <sstream>

namespace sleuthkit {

namespace {

using fixtures::CommandOutput;
using fixtures::ShellQuoted;

// For example, "ntfs" gives "-f ntfs ". The trailing blank separates it from the image path that
// follows.
std::string typeOption(const std::string& fsType) { return fsType.empty() ? "" : "-f " + fsType + " "; }

// "2026-12-12 15:22:08.043366100 (UTC)", or "2010-03-16 01:00:02 (UTC)"
bool parseTime(const std::string& text, Time& time)
{
    // Taking the first example: it fills all seven fields, and the fraction 043366100 becomes
    // 43366100 nanoseconds. The second example fills six, so `nanos` stays 0. The " (UTC)" text
    // after the numbers is ignored.
    std::tm fields{};
    int nanos = 0;
    // Whole seconds come without a fraction.
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d.%d", &fields.tm_year, &fields.tm_mon, &fields.tm_mday,
                    &fields.tm_hour, &fields.tm_min, &fields.tm_sec, &nanos) < 6 ||
        fields.tm_year < 1900)
        return false;
    // `tm_year` counts from 1900 and `tm_mon` from 0, so "2010-03" becomes 110 and 2.
    fields.tm_year -= 1900;
    fields.tm_mon -= 1;
    time.seconds = ::timegm(&fields);
    time.nanoseconds = nanos;
    return true;
}

} // namespace

std::vector<FlsLine> Fls(const std::string& volumeImage, const std::string& fsType)
{
    std::vector<FlsLine> lines;
    // `-r` recurses into folders and `-p` prints full paths.
    std::istringstream text(CommandOutput("fls -r -p " + typeOption(fsType) + ShellQuoted(volumeImage)));
    // "r/r * 93-128-2(realloc):\tpath" or "V/V 124:\t$OrphanFiles"
    std::string row;
    while (std::getline(text, row)) {
        const auto split = row.find(":\t");
        // The checks require the shape "x/y " before the address and ":\t" before the path.
        // Anything else, such as headers or blank lines, is skipped.
        if (split == std::string::npos || row.size() < 5 || row[1] != '/' || row[3] != ' ')
            continue;
        FlsLine entry;
        // The letter after the slash is the metadata type.
        entry.metaType = row[2];
        // For "* 93-128-2(realloc)", the "* " marks a deleted entry and is dropped. The
        // "(realloc)" is cut off. What remains gives inode 93 and attribute "128-2".
        std::string head = row.substr(4, split - 4);
        if (head.rfind("* ", 0) == 0) {
            entry.deleted = true;
            head.erase(0, 2);
        }
        const auto paren = head.find('(');
        if (paren != std::string::npos)
            head.resize(paren);
        const auto dash = head.find('-');
        // A non-numeric address makes `stoull` throw, and that row is skipped.
        try {
            entry.inode = std::stoull(head.substr(0, dash));
        } catch (const std::exception&) {
            continue;
        }
        if (dash != std::string::npos)
            entry.attribute = head.substr(dash + 1);
        entry.path = row.substr(split + 2);
        lines.push_back(entry);
    }
    return lines;
}

std::vector<std::uint8_t> Icat(const std::string& volumeImage, std::uint64_t inode, const std::string& attribute,
                               const std::string& fsType)
{
    // Builds fls's address form, such as "93-128-2", or the bare inode when no attribute is given.
    const std::string address = std::to_string(inode) + (attribute.empty() ? "" : "-" + attribute);
    const std::string bytes = CommandOutput("icat " + typeOption(fsType) + ShellQuoted(volumeImage) + " " + address);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

bool Istat(const std::string& volumeImage, std::uint64_t inode, StandardTimes& times)
{
    std::istringstream text(CommandOutput("istat -z UTC " + ShellQuoted(volumeImage) + " " + std::to_string(inode)));
    std::string row;
    // Only the times under the $STANDARD_INFORMATION heading count. The first blank line after at
    // least one time ends that section.
    bool inStandard = false;
    int found = 0;
    while (std::getline(text, row)) {
        if (row.rfind("$STANDARD_INFORMATION", 0) == 0) {
            inStandard = true;
            continue;
        }
        if (inStandard && row.empty() && found > 0)
            break;
        if (!inStandard)
            continue;
        const auto tab = row.find('\t');
        if (tab == std::string::npos)
            continue;
        const std::string label = row.substr(0, tab);
        const std::string value = row.substr(tab + 1);
        if (label == "Created:" && parseTime(value, times.created))
            ++found;
        else if (label == "File Modified:" && parseTime(value, times.modified))
            ++found;
        else if (label == "Accessed:" && parseTime(value, times.accessed))
            ++found;
    }
    // True only when all three times were parsed; a partial section yields false.
    return found == 3;
}

std::vector<BodyLine> FlsBody(const std::string& volumeImage)
{
    std::vector<BodyLine> lines;
    // `-m /` produces pipe-separated body lines, with "/" as the prefix of each path.
    std::istringstream text(CommandOutput("fls -r -m / " + ShellQuoted(volumeImage)));
    // "0|/dir/name (deleted)|151811|r/rrwxrwxrwx|0|0|9|atime|mtime|ctime|crtime"
    std::string row;
    while (std::getline(text, row)) {
        std::vector<std::string> fields;
        std::istringstream split(row);
        for (std::string field; std::getline(split, field, '|');)
            fields.push_back(field);
        // A body line has 11 fields. Field 3 must reach its third character, which holds the
        // metadata type.
        if (fields.size() != 11 || fields[1].empty() || fields[3].size() < 3)
            continue;
        BodyLine line;
        // Drops the leading "/" that `-m /` adds.
        line.path = fields[1].substr(1);
        const std::string mark = " (deleted)";
        if (line.path.size() > mark.size() && line.path.compare(line.path.size() - mark.size(), mark.size(), mark) == 0) {
            line.deleted = true;
            line.path.resize(line.path.size() - mark.size());
        }
        line.metaType = fields[3][2];
        try {
            // `stoull` takes only the leading digits, so an address such as "93-128-2" would give
            // 93. Field 9 (ctime) is not kept.
            line.inode = std::stoull(fields[2]);
            line.size = std::stoull(fields[6]);
            line.accessed = std::stoll(fields[7]);
            line.modified = std::stoll(fields[8]);
            line.created = std::stoll(fields[10]);
        } catch (const std::exception&) {
            continue;
        }
        lines.push_back(line);
    }
    return lines;
}

bool RecoverAll(const std::string& volumeImage, const std::string& folder)
{
    // tsk_recover's own output is discarded. Only a zero exit status counts as success.
    return std::system(("tsk_recover -e " + ShellQuoted(volumeImage) + " " + ShellQuoted(folder) + " >/dev/null").c_str()) == 0;
}

std::string AsFlsShows(const std::wstring& path)
{
    std::wstring shown = path;
    for (wchar_t& ch : shown) {
        // Each unit below 0x20 becomes '^', so "a\tb" is returned as "a^b".
        if (ch < 0x20)
            ch = L'^';
    }
    return WideToUtf8(shown);
}

std::map<std::string, Time> IstatTimes(const std::string& volumeImage, std::uint64_t inode, const std::string& fsType)
{
    std::map<std::string, Time> times;
    std::istringstream text(
        CommandOutput("istat -z UTC " + typeOption(fsType) + ShellQuoted(volumeImage) + " " + std::to_string(inode)));
    std::string row;
    // Every row with a tab and a readable time is kept under its label. A label that appears
    // again, in a later section, replaces the earlier time.
    while (std::getline(text, row)) {
        const auto tab = row.find('\t');
        Time time;
        if (tab != std::string::npos && parseTime(row.substr(tab + 1), time))
            times[row.substr(0, tab)] = time;
    }
    return times;
}

} // namespace sleuthkit
