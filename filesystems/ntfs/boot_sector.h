// The NTFS boot sector (sector 0 of the volume): the fields the parser reads.
#pragma once

#include "imaging/byte_view.h"
#include "platform/win32/win_types.h"

// The sector sizes an NTFS volume can have: powers of two from 256 to
// 4096 bytes.
bool IsSectorSize(UINT64 bytes);
// The cluster sizes an NTFS volume can have: powers of two from 512 bytes
// to 2 MiB.
constexpr UINT64 kSmallestClusterBytes = 512;
constexpr UINT64 kLargestClusterBytes = UINT64{2} << 20;
bool IsClusterSize(UINT64 bytes);

struct NtfsBootSector {
    // Bytes 3 to 6 are "NTFS".
    bool isNtfs = false;
    UINT16 bytesPerSector = 0;
    BYTE sectorsPerCluster = 0;
    UINT64 totalSectors = 0;
    UINT64 mftCluster = 0;
    // Cluster number of $MFTMirr, which starts with a copy of the MFT's
    // first records.
    UINT64 mirrorCluster = 0;
    // Clusters per MFT record; a value of 0x80 and above is a negative
    // power of two: the record is 2^(256 - value) bytes.
    BYTE clustersPerRecord = 0;

    static NtfsBootSector Parse(const ByteView& sector);

    // Bytes per sector when the field holds a size NTFS can have, else 512: a damaged field leaves the
    // volume read in the 512-byte sectors of the disk.
    UINT64 SectorBytes() const;
    // Sectors per cluster, decoded (a byte above 0x80 is a negative power
    // of two); 0 when the byte gives none.
    UINT64 SectorsPerCluster() const;
    // Bytes per cluster, or 0 when the fields give no size NTFS can have.
    // A sectors-per-cluster byte above
    // 0x80 is a negative power of two, as large clusters are stored.
    UINT64 ClusterBytes() const;
    // Bytes per MFT record, or 0 when the field gives none the parser
    // reads (a power of two from 1024 to 4096: a record is never smaller
    // than 1024 bytes, and larger sectors give records of their size).
    UINT64 RecordBytes() const;
};
