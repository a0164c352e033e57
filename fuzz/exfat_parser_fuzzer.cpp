// The exFAT parser over a volume image held in memory, chosen and run the
// way the results page chooses and runs it: the standard parse, then every
// entry's details, size texts and saved data, and the recycle-bin names
// of a bin folder.
#include "private_folder.h"

#include "filesystems/dispatch/exfat_volume_parser.h"
#include "filesystems/dispatch/recycle_bin_names.h"
#include "platform/win32/text_encoding.h"
#include "tests/support/memory_disk_reader.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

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
    const CString folder(Utf8ToWide(SaveFolderAnsweringBoxes()));
    std::vector<LPARAM> pending{reinterpret_cast<LPARAM>(&exFat.entries[Fat64Class::kRootRecord])};
    std::size_t visited = 0;
    exFat.outputNames.BeginSave(folder);
    while (!pending.empty() && visited < 256) {
        const LPARAM at = pending.back();
        pending.pop_back();
        parser.ForEachChild(at, false, [&](const ChildItem& child) {
            ++visited;
            parser.Details(child.data);
            parser.SizeText(child.data);
            parser.SaveSizeText(child.data);
            if (child.folder) {
                pending.push_back(child.data);
                if (IsRecycleBinName(child.name)) {
                    PrivateTempFolder temp;
                    std::map<CString, CString> names;
                    CollectRecycleNames(parser, child.data, temp, names);
                    ApplyRecycleNames(parser, child.data, names);
                }
            } else if (visited < 256) {
                parser.SaveFile(child.data, folder, nullptr);
            }
        });
    }
    exFat.outputNames.EndSave();
    std::error_code ignored;
    for (const auto& file : std::filesystem::directory_iterator(SaveFolderAnsweringBoxes(), ignored))
        std::filesystem::remove_all(file.path(), ignored);
    return 0;
}
