// The HFS+ parser over a volume image held in memory, chosen and run
// through the same dispatch as the results page, in the mode the input's
// first byte picks (the catalog walk or the deep scan): the parse, then
// every listed entry's size text, details and saved data.
#include "tree_walk_save.h"

#include "filesystems/dispatch/hfsplus_volume_parser.h"
#include "tests/support/memory_disk_reader.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2048)
        return 0;
    const ScanMode mode = (data[0] & 1) != 0 ? kScanModeDeep : kScanModeStandard;
    MemoryDiskReader reader(data, size);
    VolumeInfo volume;
    volume.fileSystem = L"HFS+";
    volume.sizeText = CString(std::to_wstring((size >> 20) + 1).c_str());
    DispatchDecision decision = DispatchVolume(volume, &reader);
    if (decision.action != DispatchAction::Start)
        return 0;
    VolumeParser& parser = *decision.parser;
    ParserWiring wiring;
    wiring.reader = &reader;
    wiring.volume = volume;
    parser.Wire(wiring);
    parser.Parse(mode);

    // The tree from its root level, as the results page shows it.
    std::vector<LPARAM> rootLevel;
    for (UINT32 cnid : static_cast<HfsPlusVolumeParser&>(parser).Parser().RootLevelEntries())
        rootLevel.push_back(static_cast<LPARAM>(cnid));
    WalkAndSaveTree(parser, std::move(rootLevel));
    return 0;
}
