// The NTFS boot sector (sector 0 of the volume): the fields the parser reads.
#pragma once

#include "imaging/byte_view.h"
#include "platform/win32/win_types.h"

struct NtfsBootSector {
    // Bytes 3 to 6 are "NTFS".
    bool isNtfs = false;
    UINT16 bytesPerSector = 0;
    BYTE sectorsPerCluster = 0;
    UINT64 totalSectors = 0;
    UINT64 mftCluster = 0;

    static NtfsBootSector Parse(const ByteView& sector);

    // Bytes per cluster, or 0 when the fields give no usable size (a power
    // of two from 512 bytes to 2 MiB). A sectors-per-cluster byte above
    // 0x80 is a negative power of two, as large clusters are stored.
    UINT64 ClusterBytes() const;
};
