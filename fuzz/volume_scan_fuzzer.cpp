// Both volume discoveries over a disk held in memory: the input is the
// virtual disk. The partition tables are walked as MBR and as GPT, and the
// sector scan runs with and without skipping and over a range.
#include "bench/volume_collector.h"
#include "imaging/partition.h"
#include "tests/support/memory_disk_reader.h"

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
    MemoryDiskReader reader(data, size);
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
