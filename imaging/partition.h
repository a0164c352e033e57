// Finds the volumes of the virtual disk: the standard scan reads the
// partition tables (GPT, or MBR with its chain of extended boot records),
// the advanced scan tests every sector for a boot sector. Both append what
// they find to the owner page's list of volumes. The page creates one
// object per scan, sets its fields, runs it once and deletes it.
#pragma once

#include "read_write_interface.h"
#include "volume_info.h"
#include "volume_scan_owner.h"

#include "platform/win32/cstring.h"
#include "platform/win32/win_types.h"

#include <atomic>

class Partition {
public:
    Partition() = default;
    Partition(const Partition&) = delete;
    Partition& operator=(const Partition&) = delete;
    virtual ~Partition() = default;

    // The standard scan. 0 when the walk ended normally; the system's error
    // code when a table sector or a GPT partition's first sector could not
    // be read.
    UINT32 ReadPartitionTable(readWriteInterface* reader);

    // The advanced scan. 1 when it ended normally (end of the disk or the
    // range, stop, a failed seek between chunks); the system's error code
    // when a chunk could not be read.
    UINT32 ScanForVolumes(readWriteInterface* reader);

    // True when the sector at lba reads and is an exFAT boot sector.
    bool IsExFatAt(readWriteInterface* reader, INT64 lba);
    // True when the sector two past lba (where an HFS+ volume keeps its
    // header) reads and holds an HFS+ volume header.
    bool IsHfsPlusAt(readWriteInterface* reader, INT64 lba);

    // Receives the progress of the advanced scan; null for the standard
    // scan, whose progress then goes nowhere.
    HWND ownerWindow = nullptr;
    // Advanced scan: jump over the contents of every volume found. Set by
    // the page before each scan.
    BYTE skipVolumeContents = 0;
    StatusTextControl* statusText = nullptr;
    // Set by the page's Stop button on the user-interface thread while the
    // scan runs on its worker; ends the GPT walk and the advanced scan.
    std::atomic<BYTE> stopRequested{0};
    // The advanced scan's range in sectors; 0 = start of the disk, no end.
    INT64 startSector = 0;
    INT64 endSector = 0;
    VolumeScanOwner* owner = nullptr;
    // Standard scan: read the GPT instead of the MBR.
    BYTE useGpt = 0;

private:
    struct TableWalk;
    struct SectorScan;

    UINT32 WalkGpt(readWriteInterface* reader, const BYTE* headerSector);
    UINT32 WalkMbr(readWriteInterface* reader);
    UINT32 WalkExtendedChain(TableWalk& walk, UINT32 base);
    // Records a primary or logical volume; false when the table sector
    // could not be read again after a probe of the volume's first sector.
    bool RecordTableEntry(TableWalk& walk, BYTE type, UINT32 firstSector, UINT32 sectorCount);
    // The type a 0x83 partition is listed as, by its first sector; exFat is
    // set for an exFAT boot sector.
    static BYTE LinuxPartitionType(readWriteInterface* reader, UINT32 firstSector, bool& exFat);
    // Tests one sector of the advanced scan; returns how many sectors the
    // scan moves on (1, or more to jump over a volume's contents).
    UINT64 ScanSector(SectorScan& scan, const BYTE* sector, UINT64 sectorNumber);

    // Seeks to lba and reads length bytes; false when the position cannot
    // be expressed or the reader fails.
    static bool ReadSectorsAt(readWriteInterface* reader, UINT64 lba, void* buffer, UINT32 length);

    void Record(const VolumeInfo& volume);
    void RecordWithRow(const VolumeInfo& volume);
    void ShowStatus(LPCWSTR text);
    void SendProgressRange(WPARAM low, LPARAM high);
    void SendProgressPos(WPARAM position);
    void EnableFilterEntries(bool enable);
};

// The error code a failed read ends a scan with: the system's last error,
// or a read fault when the reader failed without setting one (a position
// beyond its block table), so a failure is never reported as success.
DWORD LastReadError();
