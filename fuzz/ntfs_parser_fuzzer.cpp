// The NTFS parser over a volume image held in memory: the standard parse
// (with the fallback scan when the boot sector is not NTFS) and the deep
// scan, then every entry's size text, details and saved data, and the
// name search's walk below each root-level folder. The disk claims as many
// sectors as the boot sector's count says when that is more than the input
// holds, as a dynamic image's header can: the rest reads as zeros the
// image does not store.
#include "private_folder.h"

#include "filesystems/dispatch/name_search.h"
#include "filesystems/dispatch/ntfs_volume_parser.h"
#include "filesystems/ntfs/ntfs.h"
#include "platform/win32/text_encoding.h"
#include "tests/support/memory_disk_reader.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Walks visit at most this many entries of the tree.
constexpr std::size_t kVisitedEntries = 1u << 16;

// The boot sector's count of sectors, in bytes, within 4 EiB.
std::uint64_t claimedDiskBytes(const std::uint8_t* data)
{
    std::uint64_t sectors = 0;
    for (int i = 7; i >= 0; --i)
        sectors = (sectors << 8) | data[0x28 + i];
    return std::min<std::uint64_t>(sectors, std::uint64_t{1} << 53) * 512;
}

class CountingSink : public NameSearchSink {
public:
    void Hit(LPARAM /*data*/, const CString& path) override { characters += static_cast<std::size_t>(path.GetLength()); }
    std::size_t characters = 0;
};

void parseAndSave(const std::uint8_t* data, std::size_t size, ScanMode mode)
{
    MemoryDiskReader reader(data, size, claimedDiskBytes(data));
    ntfs parser;
    parser.reader = &reader;
    parser.volume.sizeText = CString(std::to_wstring(size >> 20).c_str());
    NtfsVolumeParser adaptor(parser);
    adaptor.Parse(mode);

    // Every name below each root-level folder, along the records' links.
    NamePattern anyName;
    anyName.Compile(L".");
    CountingSink sink;
    for (const INT64 index : parser.RootLevelEntries())
        SearchFolderNames(adaptor, reinterpret_cast<LPARAM>(&parser.entries[static_cast<std::size_t>(index)]), L"ROOT",
                          anyName, sink);

    // Walk the tree as the results page would and save what it shows.
    std::vector<INT64> pending = parser.RootLevelEntries();
    std::size_t visited = 0;
    parser.outputNames.BeginSave(CString(Utf8ToWide(SaveFolderAnsweringBoxes())));
    while (!pending.empty() && visited < kVisitedEntries) {
        const INT64 index = pending.back();
        pending.pop_back();
        ++visited;
        const NtfsEntry& entry = parser.entries[static_cast<std::size_t>(index)];
        parser.GetSizeText(index);
        parser.GetFileDetails(&entry);
        if (entry.kind == 'D') {
            for (INT64 child : parser.ChildEntries(index))
                pending.push_back(child);
            continue;
        }
        parser.outputPath = CString(Utf8ToWide(SaveFolderAnsweringBoxes() + "/"));
        parser.SaveFile(std::to_wstring(index).c_str());
    }
    parser.outputNames.EndSave();
    std::error_code ignored;
    for (const auto& file : std::filesystem::directory_iterator(SaveFolderAnsweringBoxes(), ignored))
        std::filesystem::remove_all(file.path(), ignored);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 512)
        return 0;
    parseAndSave(data, size, kScanModeStandard);
    parseAndSave(data, size, kScanModeDeep);
    return 0;
}
