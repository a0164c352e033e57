// What the tools that work on one volume share: reading the volume's
// number from the command line and finding the volumes as the volume list
// page does.
#pragma once

#include "imaging/read_write_interface.h"
#include "imaging/volume_info.h"

#include <cstddef>
#include <vector>

namespace tools {

// A decimal number with nothing after it.
bool ParseIndex(const char* text, std::size_t* value);

// The volumes of the partition tables, or of the sector scan with `scan`,
// in the order they were found.
std::vector<VolumeInfo> DiscoverVolumes(readWriteInterface* reader, bool scan);

} // namespace tools
