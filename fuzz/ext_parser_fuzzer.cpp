// The ext parser over a volume image held in memory, chosen and run
// through the same dispatch as the results page: the parse, then every
// listed entry's size text, details and saved data.
#include "tree_walk_save.h"

#include "filesystems/dispatch/ext_volume_parser.h"
#include "tests/support/memory_disk_reader.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2048)
        return 0;
    MemoryDiskReader reader(data, size);
    VolumeInfo volume;
    volume.fileSystem = L"extX";
    volume.sizeText = CString(std::to_wstring((size >> 20) + 1).c_str());
    DispatchDecision decision = DispatchVolume(volume, &reader);
    if (decision.action != DispatchAction::Start)
        return 0;
    VolumeParser& parser = *decision.parser;
    ParserWiring wiring;
    wiring.reader = &reader;
    wiring.volume = volume;
    parser.Wire(wiring);
    parser.Parse(kScanModeStandard);

    // Walk the tree from ROOT as the results page would and save what it
    // shows.
    auto& ext = static_cast<ExtVolumeParser&>(parser).Parser();
    const InodeRecord* root = ext.MapRecord(ext2Class::kRootKey);
    if (root == nullptr)
        return 0;
    WalkAndSaveTree(parser, {reinterpret_cast<LPARAM>(root)});
    return 0;
}
