// The advanced parses of FAT16, FAT32 and exFAT over a volume image held in
// memory, run as the advanced-options page and the results page run them:
// the candidate searches, then the rebuild from the first candidates found
// with a cluster size the input chooses, then the data of the first records
// saved. The first byte chooses the file system and the cluster size, the
// second whether the drive counts as formatted; the rest is the volume.
#include "private_folder.h"

#include "filesystems/exfat/fat64_class.h"
#include "filesystems/fat/fat16.h"
#include "filesystems/fat/fat32.h"
#include "imaging/app_shared_state.h"
#include "platform/win32/text_encoding.h"
#include "tests/support/memory_disk_reader.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr std::size_t kSavedRecords = 64;

template <typename Parser>
void prepare(Parser& parser, MemoryDiskReader& reader, std::size_t size)
{
    parser.reader = &reader;
    parser.volume.sizeText = CString(std::to_wstring((size >> 20) + 1).c_str());
    parser.InitVolume(&reader);
    parser.volumeBytes = static_cast<INT64>(size);
    parser.ReadBootSector();
}

void fat(FatWidth width, BYTE sectorsPerCluster, MemoryDiskReader& reader, std::size_t size)
{
    std::unique_ptr<FatParser> parser;
    if (width == FatWidth::Fat16)
        parser = std::make_unique<Fat16Class>();
    else
        parser = std::make_unique<Fat32Class>();
    prepare(*parser, reader, size);
    const std::vector<INT64> candidates = parser->FindFatCandidates(3);
    parser->ParseAdvanced(candidates.empty() ? 0 : candidates[0], sectorsPerCluster);
    const std::string target = SaveFolderAnsweringBoxes() + "/file";
    for (std::size_t i = 0; i < parser->entries.size() && i < kSavedRecords; ++i)
        parser->SaveFile(CString(Utf8ToWide(target)), parser->entries[i]);
}

void exfat(BYTE shift, MemoryDiskReader& reader, std::size_t size)
{
    Fat64Class parser;
    prepare(parser, reader, size);
    const bool bootSectorRead = parser.fault == ExFatFault::None;
    const std::vector<UINT64> tables = parser.FindFatCandidates(3);
    parser.FindHeapCandidates(3);
    parser.FindFolderHeapStarts(3, {shift});
    const std::vector<UINT64> heaps =
        parser.ConfirmedHeapStartsFirst(parser.OfferedHeapCandidates(bootSectorRead), 3, {shift});
    parser.ParseAdvanced(tables.empty() ? 0 : tables[0], heaps.empty() ? 0 : heaps[0], shift);
    const std::string target = SaveFolderAnsweringBoxes() + "/file";
    for (std::size_t i = 0; i < parser.entries.size() && i < kSavedRecords; ++i)
        parser.SaveFile(CString(Utf8ToWide(target)), parser.entries[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const BYTE choice = data[0];
    AppState().g_driveFormatted = data[1] & 1;
    MemoryDiskReader reader(data + 2, size - 2);
    reader.Open(CString(L""));
    // Sectors per cluster 1 to 128 (exFAT: the shift 0 to 7).
    const BYTE scale = static_cast<BYTE>(choice >> 2 & 7);
    switch (choice & 3) {
    case 0: fat(FatWidth::Fat16, static_cast<BYTE>(1u << scale), reader, size - 2); break;
    case 1: fat(FatWidth::Fat32, static_cast<BYTE>(1u << scale), reader, size - 2); break;
    default: exfat(scale, reader, size - 2); break;
    }
    AppState().g_driveFormatted = 0;
    return 0;
}
