// What the raw scan covers of a volume: from the volume's start (its start
// sector times 512, the reader's volume offset) for the volume's size in
// whole MiB as its size text gives it, never past the end of the disk.
#pragma once

#include "imaging/volume_info.h"
#include "platform/win32/win_types.h"

struct RawScanRange {
    INT64 volumeOffset = 0;
    // 0 when the volume has no size or lies beyond the disk.
    INT64 bytes = 0;
};

// `diskSectorCount` 0: the disk's size is not known and does not clip.
RawScanRange RawScanRangeOf(const VolumeInfo& volume, UINT64 diskSectorCount);
