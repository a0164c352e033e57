/*
 * Reads a volume number as a plain decimal and finds volumes by running partition-table reading or
 * the sector scan with a collector as owner, returning what it gathered.
 */
#include "volume_choice.h"

#include "volume_collector.h"

#include "imaging/partition.h"

#include <cstdlib>

namespace tools {

bool ParseIndex(const char* text, std::size_t* value)
{
    // A leading digit is required, so empty text, signs and leading spaces fail; any trailing
    // character fails through `end`.
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text, &end, 10);
    if (*end != '\0')
        return false;
    *value = static_cast<std::size_t>(parsed);
    return true;
}

std::vector<VolumeInfo> DiscoverVolumes(readWriteInterface* reader, bool scan)
{
    VolumeCollector owner;
    Partition partition;
    partition.owner = &owner;
    if (scan) {
        partition.skipVolumeContents = 1;
        partition.ScanForVolumes(reader);
    } else {
        partition.ReadPartitionTable(reader);
    }
    return owner.volumes;
}

} // namespace tools
