/*
 * Finds and parses the text descriptor of a hosted sparse extent. LocateVmdkDescriptor turns the
 * header's sector offset and size into a byte range after bounds checks. The caller then reads
 * that range and passes the text to ParseVmdkDescriptor, which pulls out values by searching for
 * their keys and takes extent lines from between two comment markers. VmdkTotalSectors sums the
 * parsed extent sizes.
 */
#include "vmdk_descriptor.h"

#include <cctype>
#include <limits>

namespace {

CString narrowToCString(const std::string& text) { return CString(text.c_str()); }

// The text between `from` and `to` (both searched for in order), or empty.
std::string between(const std::string& text, const std::string& from, const std::string& to)
{
    // Only the first occurrence of from counts, and to is searched for only after it; for example,
    // between("a=1;b=2", "b=", ";") finds no ";" after the 2 and gives empty.
    const auto start = text.find(from);
    if (start == std::string::npos)
        return std::string();
    const auto valueStart = start + from.size();
    const auto end = text.find(to, valueStart);
    if (end == std::string::npos)
        return std::string();
    return text.substr(valueStart, end - valueStart);
}

// The quoted value after `key` followed by a quotation mark.
std::string quotedValue(const std::string& text, const std::string& key)
{
    // For example, the key `ddb.geometry.heads = ` on the text `ddb.geometry.heads = "16"` gives
    // 16.
    return between(text, key + "\"", "\"");
}

INT64 parseSectors(const std::string& token)
{
    INT64 value = 0;
    for (const char ch : token) {
        // Parsing stops at the first non-digit, so "2048 x" gives 2048 and "" gives 0.
        if (ch < '0' || ch > '9')
            break;
        // Checks that value × 10 + digit stays within INT64 before computing it; a larger number
        // saturates at the maximum.
        if (value > (std::numeric_limits<INT64>::max() - (ch - '0')) / 10)
            return std::numeric_limits<INT64>::max();
        value = value * 10 + (ch - '0');
    }
    return value;
}

std::vector<std::string> splitSpaces(const std::string& line)
{
    std::vector<std::string> tokens;
    std::size_t i = 0;
    // Runs of whitespace separate tokens and leading or trailing whitespace yields none; for
    // example, "  RW  2048 SPARSE " gives three tokens.
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i >= line.size())
            break;
        std::size_t end = i;
        while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])))
            ++end;
        tokens.push_back(line.substr(i, end - i));
        i = end;
    }
    return tokens;
}

} // namespace

bool LocateVmdkDescriptor(UINT64 descriptorOffset, UINT64 descriptorSize, UINT64 capacity, UINT64 fileLength,
                          UINT64& byteOffset, UINT64& byteLength)
{
    constexpr UINT64 kSector = 512;
    constexpr UINT64 kMaxDescriptorBytes = 16u << 20;
    const UINT64 fileSectors = fileLength / kSector;
    // Rejects a zero offset or size and a descriptor that runs past the file's whole sectors. The
    // offset is checked against fileSectors before the subtraction, so the subtraction cannot
    // wrap. The 16 MiB cap is 32,768 sectors.
    if (descriptorOffset == 0 || descriptorSize == 0 || descriptorOffset >= fileSectors ||
        descriptorSize > fileSectors - descriptorOffset || descriptorSize > kMaxDescriptorBytes / kSector ||
        descriptorOffset >= capacity || descriptorSize >= capacity)
        return false;
    // For example, offset 1 and size 20 give bytes 512 up to 10,752; neither product can overflow,
    // since both stay within fileLength.
    byteOffset = descriptorOffset * kSector;
    byteLength = descriptorSize * kSector;
    return true;
}

bool ParseVmdkDescriptor(const std::string& rawText, VmdkDescriptorInfo& info)
{
    // The descriptor sector is zero-padded: the text ends at the first NUL.
    const std::string text = rawText.substr(0, rawText.find('\0'));
    info = VmdkDescriptorInfo{};
    // Each value is delimited by the key that follows it, so it is empty when either key is
    // missing.
    info.version = narrowToCString(between(text, "version=", "CID="));
    info.CID = narrowToCString(between(text, "CID=", "parentCID="));
    info.parentCID = narrowToCString(between(text, "parentCID=", "createType=\""));

    const std::string typeKey = "createType=\"";
    const auto typeAt = text.find(typeKey);
    // Fails when createType=" is absent or ends the text; a value with no closing quote runs to
    // the end of the text.
    if (typeAt == std::string::npos || typeAt + typeKey.size() >= text.size())
        return false;
    const auto typeEnd = text.find('"', typeAt + typeKey.size());
    info.createType = narrowToCString(text.substr(typeAt + typeKey.size(),
                                                  typeEnd == std::string::npos ? std::string::npos : typeEnd - typeAt - typeKey.size()));

    // Extents are taken only when both markers occur in this order; otherwise extents stays empty.
    const auto blockStart = text.find("# Extent description");
    const auto blockEnd = text.find("# The Disk Data Base");
    if (blockStart != std::string::npos && blockEnd != std::string::npos && blockEnd > blockStart) {
        const std::string block = text.substr(blockStart, blockEnd - blockStart);
        // Starts at the newline that ends the marker line; each pass steps past one newline, and
        // the loop ends when no further newline is found.
        std::size_t lineStart = block.find('\n');
        while (lineStart != std::string::npos && lineStart < block.size()) {
            ++lineStart;
            const auto lineEnd = block.find('\n', lineStart);
            const std::string line = block.substr(lineStart, lineEnd == std::string::npos ? std::string::npos : lineEnd - lineStart);
            // Lines of 10 characters or fewer, such as blank lines, are skipped.
            if (line.size() > 10) {
                const auto tokens = splitSpaces(line);
                if (tokens.size() >= 3) {
                    VmdkExtent extent;
                    // For example, `RW 4192256 SPARSE "a.vmdk"` gives a size of 4192256, a type of
                    // SPARSE and a file name of a.vmdk.
                    extent.sizeSectors = parseSectors(tokens[1]);
                    extent.type = narrowToCString(tokens[2]);
                    const auto quote = line.find('"');
                    // The file name is the text between the first two quotes on the line, or runs
                    // to the line's end when the second quote is missing.
                    if (quote != std::string::npos) {
                        const auto close = line.find('"', quote + 1);
                        extent.fileName = narrowToCString(line.substr(quote + 1, close == std::string::npos ? std::string::npos : close - quote - 1));
                    }
                    info.extents.push_back(extent);
                }
            }
            lineStart = lineEnd;
        }
    }

    info.virtualHWVersion = narrowToCString(quotedValue(text, "ddb.virtualHWVersion = "));
    info.cylinders = narrowToCString(quotedValue(text, "ddb.geometry.cylinders = "));
    info.heads = narrowToCString(quotedValue(text, "ddb.geometry.heads = "));
    info.sectors = narrowToCString(quotedValue(text, "ddb.geometry.sectors = "));
    return true;
}

UINT64 VmdkTotalSectors(const VmdkDescriptorInfo& info)
{
    UINT64 total = 0;
    for (const auto& extent : info.extents) {
        // Zero and negative sizes add nothing, and a sum past the UINT64 range saturates at its
        // maximum.
        if (extent.sizeSectors > 0 && __builtin_add_overflow(total, static_cast<UINT64>(extent.sizeSectors), &total))
            return std::numeric_limits<UINT64>::max();
    }
    return total;
}
