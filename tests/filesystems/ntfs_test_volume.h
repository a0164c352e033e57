// The NTFS fixture volume for tests: parsed the way the parse thread does
// it, from an image file or from bytes in memory, and located by path.
#pragma once

#include "ntfs_listing.h"
#include "sleuthkit_oracle.h"
#include "support/edition_guard.h"
#include "support/fixtures.h"
#include "support/memory_disk_reader.h"

#include "filesystems/dispatch/ntfs_volume_parser.h"
#include "filesystems/ntfs/mft_record.h"
#include "imaging/edition_identity.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ntfs_test {

inline std::string VolumeImage() { return fixtures::Path("ntfs-volume.raw"); }

// Parsed by the parse thread's own steps for the standard and deep modes.
inline void Parse(ntfs& parser, readWriteInterface& reader, INT64 startSector, const wchar_t* sizeText, ScanMode mode)
{
    parser.reader = &reader;
    parser.volume.startSector = startSector;
    parser.volume.sizeText = sizeText;
    NtfsVolumeParser(parser).Parse(mode);
}

// Parsed in advanced mode as the advanced-options page searches and the
// results page parses: the first candidate, the first cluster value.
// No outcome when the search finds no candidate.
inline std::optional<ParseOutcome> ParseFirstCandidate(ntfs& parser, readWriteInterface& reader, INT64 startSector,
                                                       const wchar_t* sizeText)
{
    parser.reader = &reader;
    parser.volume.startSector = startSector;
    parser.volume.sizeText = sizeText;
    NtfsVolumeParser adaptor(parser);
    const std::atomic<BYTE> stopAll{0};
    if (adaptor.SearchCandidates(3, stopAll).candidates < 1)
        return std::nullopt;
    CandidateChoice choice;
    choice.candidate = 0;
    choice.clusterValue = 8;
    adaptor.ChooseCandidate(choice);
    return adaptor.Parse(kScanModeAdvanced).outcome;
}

struct FlsFile {
    char metaType = 0;
    bool deleted = false;
    std::set<std::string> paths;
    // "128-2": the unnamed $DATA, when fls lists the file with it.
    std::string unnamedData;
};

// fls's records by inode, without its own additions: $OrphanFiles and
// its OrphanFile-N entries, and named streams (a file listed only with a
// stream, like $Secure:$SDS, counts under its own name).
inline std::map<std::uint64_t, FlsFile> FlsByInode(const std::string& volume = VolumeImage())
{
    std::map<std::uint64_t, FlsFile> files;
    for (const sleuthkit::FlsLine& line : sleuthkit::Fls(volume)) {
        if (line.path.rfind("$OrphanFiles", 0) == 0)
            continue;
        std::string path = line.path;
        const auto slash = path.rfind('/');
        const auto colon = path.find(':', slash == std::string::npos ? 0 : slash);
        if (colon != std::string::npos)
            path.resize(colon);
        FlsFile& file = files[line.inode];
        file.metaType = line.metaType;
        file.deleted = line.deleted;
        file.paths.insert(path);
        if (colon == std::string::npos && line.attribute.rfind("128-", 0) == 0)
            file.unnamedData = line.attribute;
    }
    return files;
}

inline const std::vector<std::uint8_t>& PristineVolume()
{
    static const std::vector<std::uint8_t> bytes = fixtures::ReadFileBytes(VolumeImage());
    return bytes;
}

// The raw volume parsed from memory.
struct MemoryVolume {
    explicit MemoryVolume(std::vector<std::uint8_t> volume, ScanMode mode = kScanModeStandard)
        : bytes(std::move(volume)), reader(bytes)
    {
        Parse(parser, reader, 0, L"64", mode);
    }
    INT64 IndexOf(const std::wstring& path)
    {
        for (const auto& item : ntfs_listing::Walk(parser)) {
            if (item.path == path)
                return item.index;
        }
        return -1;
    }
    // The reader reads these bytes in place; a test may change them.
    std::vector<std::uint8_t> bytes;
    MemoryDiskReader reader;
    ntfs parser;
};

// Offset within the volume of the n-th attribute of a type in a record.
inline std::size_t AttributeAt(const std::vector<std::uint8_t>& volume, std::uint64_t recordPos, std::uint32_t type,
                               int nth = 0)
{
    MftRecord record;
    record.Load(volume.data() + recordPos);
    std::size_t found = 0;
    ForEachAttribute(record, [&](const AttributeView& attribute) {
        if (attribute.Type() == type && nth-- == 0) {
            found = recordPos + attribute.Offset();
            return false;
        }
        return true;
    });
    return found;
}

inline void Put(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Writes a record given as it reads after the fix-up back as it lies on
// disk: the update sequence array takes the sector ends, which get the
// check value.
inline void StoreFixedRecord(std::vector<std::uint8_t>& volume, std::uint64_t recordPos, std::vector<std::uint8_t> fixed)
{
    const std::size_t usa = fixed[4] | (fixed[5] << 8);
    for (std::size_t k = 1; k <= 2; ++k) {
        fixed[usa + 2 * k] = fixed[512 * k - 2];
        fixed[usa + 2 * k + 1] = fixed[512 * k - 1];
        fixed[512 * k - 2] = fixed[usa];
        fixed[512 * k - 1] = fixed[usa + 1];
    }
    std::copy(fixed.begin(), fixed.end(), volume.begin() + static_cast<std::ptrdiff_t>(recordPos));
}

} // namespace ntfs_test
