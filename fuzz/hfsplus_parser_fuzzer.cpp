// The HFS+ parser over a volume image held in memory, chosen and run
// through the same dispatch as the results page, in the mode the input's
// first byte picks (the catalog walk or the deep scan): the parse, then
// every listed entry's size text, details and saved data.
#include "filesystems/dispatch/hfsplus_volume_parser.h"
#include "platform/win32/message_box.h"
#include "platform/win32/text_encoding.h"
#include "tests/support/memory_disk_reader.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string& outputFolder()
{
    static const std::string folder = [] {
        SetMessageBoxHandler([](const MessageBoxRequest& box) { return DefaultMessageBoxAnswer(box.type); });
        std::string path = "/dev/shm/recovery-fuzz-hfsplus-" + std::to_string(::getpid());
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

} // namespace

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

    // Walk the tree from the root level as the results page would and
    // save what it shows.
    const HFSP& hfs = static_cast<HfsPlusVolumeParser&>(parser).Parser();
    std::vector<LPARAM> pending;
    for (UINT32 cnid : hfs.RootLevelEntries())
        pending.push_back(static_cast<LPARAM>(cnid));
    std::size_t visited = 0;
    const CString folder(Utf8ToWide(outputFolder()));
    parser.Frame().outputNames.BeginSave();
    while (!pending.empty() && visited < 256) {
        const LPARAM entry = pending.back();
        pending.pop_back();
        ++visited;
        parser.SizeText(entry);
        parser.Details(entry);
        if (parser.IsFolder(entry)) {
            for (const ChildItem& child : parser.Children(entry, false))
                pending.push_back(child.data);
            continue;
        }
        parser.SaveFile(entry, folder, nullptr);
    }
    parser.Frame().outputNames.EndSave();
    std::error_code ignored;
    for (const auto& file : std::filesystem::directory_iterator(outputFolder(), ignored))
        std::filesystem::remove_all(file.path(), ignored);
    return 0;
}
