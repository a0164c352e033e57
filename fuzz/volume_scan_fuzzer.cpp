// Both volume discoveries over a disk held in memory: the input is the
// virtual disk. The partition tables are walked as MBR and as GPT, and the
// sector scan runs with and without skipping and over a range. The disk
// claims as many bytes as its last eight say (within 4 EiB) when that is
// more than the input holds, as a dynamic image's header can: the rest
// reads as zeros the image does not store.
#include "bench/volume_collector.h"
#include "imaging/partition.h"
#include "tests/support/memory_disk_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

class DiscardingOwner : public tools::VolumeCollector, public StatusTextControl {
public:
    void SetWindowTextW(LPCWSTR) override {}
};

void Attach(Partition& partition, DiscardingOwner& owner)
{
    partition.owner = &owner;
    partition.statusText = &owner;
    partition.ownerWindow = reinterpret_cast<HWND>(&owner);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::uint64_t claimed = 0;
    for (std::size_t i = size >= 8 ? size - 8 : size; i < size; ++i)
        claimed = (claimed << 8) | data[i];
    MemoryDiskReader reader(data, size, std::min<std::uint64_t>(claimed, std::uint64_t{1} << 62));
    reader.Open(L"");
    for (const BYTE gpt : {0, 1}) {
        DiscardingOwner owner;
        Partition partition;
        Attach(partition, owner);
        partition.useGpt = gpt;
        partition.ReadPartitionTable(&reader);
    }
    const struct {
        BYTE skip;
        INT64 start;
        INT64 end;
    } scans[] = {{1, 0, 0}, {0, 0, 0}, {1, 3, 2100}};
    for (const auto& s : scans) {
        DiscardingOwner owner;
        Partition partition;
        Attach(partition, owner);
        partition.skipVolumeContents = s.skip;
        partition.startSector = s.start;
        partition.endSector = s.end;
        partition.ScanForVolumes(&reader);
    }
    return 0;
}
