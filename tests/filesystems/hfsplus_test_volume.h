// The HFS+ fixture volumes for tests: built once into the fixture folder by
// the fixture script, parsed the way the parse thread does it, listed in
// the tree's order and saved file by file.
#pragma once

#include "support/fixtures.h"
#include "support/hfsplus_fixture_volumes.h"
#include "support/memory_disk_reader.h"

#include "filesystems/common/scan_mode.h"
#include "filesystems/dispatch/hfsplus_volume_parser.h"
#include "filesystems/hfsplus/hfsp.h"
#include "platform/win32/text_encoding.h"

#include <functional>
#include <string>
#include <vector>

namespace hfsplus_test {

inline std::string EnsureImages() { return fixtures::Ensure("hfsplus_images.sh", {HFSPLUS_FIXTURE_TOOL}); }

inline std::string VolumeImage(const std::string& name) { return fixtures::Path("hfsplus-" + name + ".raw"); }

inline std::string Utf8(const CString& text) { return WideToUtf8(text.GetString()); }

// The size text discovery gives a volume of these bytes.
inline CString SizeText(std::uint64_t bytes)
{
    CString text;
    text.Format(L"%lld  MB", static_cast<long long>(bytes >> 20));
    return text;
}

// The parse thread's steps for the mode, as the results page runs them;
// false where one of them ended the parse.
inline bool Parse(HFSP& parser, readWriteInterface& reader, ScanMode mode, const CString& sizeText,
                  INT64 startSector = 0)
{
    parser.reader = &reader;
    parser.volume.startSector = startSector;
    parser.volume.sizeText = sizeText;
    return HfsPlusVolumeParser(parser).Parse(mode).outcome == ParseOutcome::Completed;
}

// A volume in memory with its reader, parsed.
struct ParsedVolume {
    explicit ParsedVolume(std::vector<std::uint8_t> volumeBytes, ScanMode mode = kScanModeStandard)
        : bytes(std::move(volumeBytes)), reader(bytes)
    {
        parsed = Parse(parser, reader, mode, SizeText(bytes.size()));
    }
    std::vector<std::uint8_t> bytes;
    MemoryDiskReader reader;
    HFSP parser;
    bool parsed = false;
};

struct Listed {
    // Below the root item, '/'-separated, UTF-8.
    std::string path;
    std::uint32_t cnid = 0;
    bool folder = false;
    std::uint64_t size = 0;
};

// Every entry below the root item in pre-order, as the tree shows them.
inline std::vector<Listed> List(const HFSP& parser)
{
    std::vector<Listed> out;
    std::function<void(std::uint32_t, const std::string&)> walk = [&](std::uint32_t cnid, const std::string& path) {
        const HfspEntry* entry = parser.Find(cnid);
        if (entry == nullptr)
            return;
        const std::string here = path.empty() ? Utf8(entry->name) : path + "/" + Utf8(entry->name);
        out.push_back({here, cnid, entry->IsFolder(), entry->logicalSize});
        if (entry->IsFolder() && out.size() < 100000) {
            for (std::uint32_t child : parser.ChildEntries(cnid))
                walk(child, here);
        }
    };
    for (std::uint32_t cnid : parser.RootLevelEntries())
        walk(cnid, "");
    return out;
}

} // namespace hfsplus_test
