// The exFAT parser over a volume image held in memory, chosen and run the
// way the results page chooses and runs it: the standard parse, then every
// entry's details, size texts and saved data, and the recycle-bin names
// of a bin folder.
#include "tree_walk_save.h"

#include "filesystems/dispatch/exfat_volume_parser.h"
#include "tests/support/memory_disk_reader.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 512)
        return 0;
    MemoryDiskReader reader(data, size);
    VolumeInfo volume;
    volume.fileSystem = L"FAT64";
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
        return 0;

    // Walk the records from the root record as the results page would and
    // save what it shows.
    Fat64Class& exFat = static_cast<ExFatVolumeParser&>(parser).Parser();
    if (exFat.entries.empty())
        return 0;
    WalkListAndSaveTree(parser, reinterpret_cast<LPARAM>(&exFat.entries[Fat64Class::kRootRecord]));
    return 0;
}
