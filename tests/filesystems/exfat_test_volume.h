// exFAT volumes for tests: parsed by the parse thread's own steps into a
// headless results tree, listed and saved as the parse tool does, and
// sleuthkit's view of the same volume.
#pragma once

#include "sleuthkit_oracle.h"
#include "support/fixtures.h"

#include "bench/parse_host.h"
#include "filesystems/dispatch/exfat_volume_parser.h"
#include "platform/win32/text_encoding.h"

#include <map>
#include <string>
#include <vector>

namespace exfat_test {

// A volume parsed through the host, as the results page parses it.
struct ParsedVolume {
    ParsedVolume(readWriteInterface& reader, INT64 startSector, const wchar_t* sizeText)
    {
        VolumeInfo volume;
        volume.fileSystem = L"FAT64";
        volume.startSector = startSector;
        volume.sizeText = sizeText;
        host.Wire(adaptor, &reader, volume);
        result = host.Parse(adaptor, kScanModeStandard);
    }
    Fat64Class& Parser() { return adaptor.Parser(); }
    const ExFatEntry& Entry(LPARAM data) const { return *adaptor.EntryOf(data); }

    // Every item below the root item, by its path.
    std::map<std::string, parse_tool::ListedItem> Listing()
    {
        std::map<std::string, parse_tool::ListedItem> items;
        for (const parse_tool::ListedItem& item : host.ExpandAndList())
            items.emplace(WideToUtf8(item.path), item);
        return items;
    }

    parse_tool::ParseHost host{nullptr};
    ExFatVolumeParser adaptor;
    ParseResult result;
};

struct FlsEntry {
    char metaType = 0;
    bool deleted = false;
    std::uint64_t inode = 0;
};

// The fixture's recycle-bin pair: the "$R" file takes the name its "$I"
// companion records once the parse has ended.
inline std::string AfterRecycleNames(const std::string& path)
{
    return path == "$RECYCLE.BIN/$RAB12CD.txt" ? "$RECYCLE.BIN/letter.txt" : path;
}

// fls's entries by path as the parse shows them (AfterRecycleNames),
// without what fls adds of its own: the volume label, the allocation
// bitmap, the up-case table and its virtual files.
inline std::map<std::string, FlsEntry> FlsByPath(const std::string& volumeImage)
{
    std::map<std::string, FlsEntry> entries;
    for (const sleuthkit::FlsLine& line : sleuthkit::Fls(volumeImage)) {
        if (line.metaType == 'v' || line.metaType == 'V' || line.path == "$ALLOC_BITMAP" ||
            line.path == "$UPCASE_TABLE" || line.path.find(" (Volume Label Entry)") != std::string::npos ||
            line.path.rfind("$OrphanFiles", 0) == 0)
            continue;
        entries[AfterRecycleNames(line.path)] = FlsEntry{line.metaType, line.deleted, line.inode};
    }
    return entries;
}

} // namespace exfat_test
