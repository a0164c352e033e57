// The FAT16 and FAT32 parsers over a volume image held in memory, chosen
// and run the way the results page chooses and runs them: the standard
// parse (as FAT16, then as FAT32: the boot sector accepts one at most),
// then every entry's details, size texts and saved data, and the
// recycle-bin names of a bin folder. The last byte of the input says
// whether the drive counts as formatted.
#include "tree_walk_save.h"

#include "filesystems/dispatch/fat_volume_parser.h"
#include "imaging/app_shared_state.h"
#include "tests/support/memory_disk_reader.h"

#include <cstdint>
#include <string>

namespace {

void parseAs(const wchar_t* fileSystem, MemoryDiskReader& reader, std::size_t size)
{
    VolumeInfo volume;
    volume.fileSystem = fileSystem;
    volume.sizeText = CString(std::to_wstring(size >> 20).c_str());
    DispatchDecision decision = DispatchVolume(volume, &reader);
    if (decision.action != DispatchAction::Start)
        __builtin_trap();
    VolumeParser& parser = *decision.parser;
    ParserWiring wiring;
    wiring.reader = &reader;
    wiring.volume = volume;
    parser.Wire(wiring);
    if (parser.Parse(kScanModeStandard).outcome != ParseOutcome::Completed)
        return;

    // Walk the records from the root's record ("DUMMY ENTRY") as the
    // results page would and save what it shows.
    FatParser& fat = static_cast<FatVolumeParser&>(parser).Parser();
    if (fat.entries.empty())
        return;
    WalkListAndSaveTree(parser, reinterpret_cast<LPARAM>(&fat.entries[0]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 512)
        return 0;
    MemoryDiskReader reader(data, size);
    AppState().g_driveFormatted = data[size - 1] & 1;
    parseAs(L"FAT16", reader, size);
    parseAs(L"FAT32", reader, size);
    AppState().g_driveFormatted = 0;
    return 0;
}
