// The advanced mode's NTFS side over a volume image held in memory: the
// search for MFT candidates, then the parse from each of the first few
// candidates (and from indexes outside the list) with a cluster value the
// input chooses, and every entry of the tree built.
#include "filesystems/dispatch/ntfs_volume_parser.h"
#include "filesystems/ntfs/ntfs.h"
#include "platform/win32/message_box.h"
#include "tests/support/memory_disk_reader.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool boxes = [] {
        SetMessageBoxHandler([](const MessageBoxRequest& box) { return DefaultMessageBoxAnswer(box.type); });
        return true;
    }();
    (void)boxes;
    if (size < 512)
        return 0;
    MemoryDiskReader reader(data, size);
    ntfs parser;
    parser.reader = &reader;
    // Every byte given is searched.
    parser.volume.sizeText = CString(std::to_wstring((size + (1u << 20) - 1) >> 20).c_str());
    NtfsVolumeParser adaptor(parser);
    const std::atomic<BYTE> stopAll{0};
    const INT64 found = adaptor.SearchCandidates(3, stopAll).candidates;

    // The cluster value from the first byte: none, or 1 to 128 sectors.
    const int clusterValue = data[0] & 0xFF;
    const INT64 last = found < 3 ? found : 3;
    for (INT64 candidate = -1; candidate <= last; ++candidate) {
        CandidateChoice choice;
        choice.candidate = candidate;
        choice.clusterValue = clusterValue;
        adaptor.ChooseCandidate(choice);
        adaptor.Parse(kScanModeAdvanced);
        std::vector<INT64> pending = parser.RootLevelEntries();
        std::size_t visited = 0;
        while (!pending.empty() && visited < 256) {
            const INT64 index = pending.back();
            pending.pop_back();
            ++visited;
            parser.GetSizeText(index);
            parser.GetFileDetails(&parser.entries[static_cast<std::size_t>(index)]);
            for (INT64 child : parser.ChildEntries(index))
                pending.push_back(child);
        }
    }
    return 0;
}
