/*
 * Shared helpers of the two scans: reads addressed by sector number, one-sector probes for exFAT
 * and HFS+, the choice between the GPT and MBR walks, and the calls that hand volumes, status text
 * and progress to the owner page. Each call that reaches the owner page first checks that the page
 * is set, so an object without an owner scans but records nothing.
 */
#include "partition.h"

#include "boot_sector_probe.h"

#include "platform/win32/last_error.h"

#include <limits>

DWORD LastReadError()
{
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? error : ERROR_READ_FAULT;
}

bool Partition::ReadSectorsAt(readWriteInterface* reader, UINT64 lba, void* buffer, UINT32 length)
{
    // The byte offset lba * kSectorBytes must fit the signed offset Seek takes; dividing the limit
    // instead of multiplying tests this without overflowing.
    if (lba > static_cast<UINT64>(std::numeric_limits<INT64>::max()) / kSectorBytes)
        return false;
    if (!reader->Seek(static_cast<INT64>(lba * kSectorBytes), 0))
        return false;
    // length may span several sectors; the standard scan reads two at once.
    return reader->Read(buffer, length);
}

bool Partition::IsExFatAt(readWriteInterface* reader, INT64 lba)
{
    BYTE sector[kSectorBytes] = {};
    // A negative lba is refused before the cast, which would turn it into a huge unsigned sector
    // number.
    if (lba < 0 || !ReadSectorsAt(reader, static_cast<UINT64>(lba), sector, sizeof sector))
        return false;
    return IsExFatBootSector(ByteView(sector, sizeof sector));
}

bool Partition::IsHfsPlusAt(readWriteInterface* reader, INT64 lba)
{
    BYTE sector[kSectorBytes] = {};
    // The upper bound keeps lba + 2 from overflowing INT64.
    if (lba < 0 || lba > std::numeric_limits<INT64>::max() - 2 ||
        !ReadSectorsAt(reader, static_cast<UINT64>(lba) + 2, sector, sizeof sector))
        return false;
    return IsHfsPlusHeader(ByteView(sector, sizeof sector));
}

UINT32 Partition::ReadPartitionTable(readWriteInterface* reader)
{
    // Sectors 0 and 1: the MBR and, on a GPT disk, the GPT header. The
    // user's choice decides which table is read, not the header's signature.
    BYTE firstSectors[2 * kSectorBytes] = {};
    // When the read fails, the MBR walk runs even with useGpt set; it reads sector 0 again and
    // reports that read's error.
    if (ReadSectorsAt(reader, 0, firstSectors, sizeof firstSectors) && useGpt)
        return WalkGpt(reader, firstSectors + kSectorBytes);
    return WalkMbr(reader);
}

void Partition::Record(const VolumeInfo& volume)
{
    if (owner != nullptr)
        owner->Volumes().push_back(volume);
}

void Partition::RecordWithRow(const VolumeInfo& volume)
{
    if (owner == nullptr)
        return;
    owner->Volumes().push_back(volume);
    VolumeListRow row;
    row.volume = volume.indexText;
    row.fileSystem = volume.fileSystem;
    row.volumeSize = volume.sizeText;
    // The start sector is shown as a signed 64-bit decimal.
    row.startSector.Format(L"%lld", static_cast<long long>(volume.startSector));
    // The page receives a copy of the volume for the row, and the row goes above the rows already
    // listed.
    owner->InsertVolumeRowAtTop(row, std::make_unique<VolumeInfo>(volume));
}

void Partition::ShowStatus(LPCWSTR text)
{
    if (statusText != nullptr)
        statusText->SetWindowTextW(text);
}

// The progress goes to the owner window; without one (the standard scan)
// it goes nowhere.
void Partition::SendProgressRange(WPARAM low, LPARAM high)
{
    // Both the window and the owner must be set; the owner alone is not enough.
    if (ownerWindow != nullptr && owner != nullptr)
        owner->OnProgressRange(low, high);
}

void Partition::SendProgressPos(WPARAM position)
{
    if (ownerWindow != nullptr && owner != nullptr)
        owner->OnProgressPos(position, 0);
}

void Partition::EnableFilterEntries(bool enable)
{
    if (owner != nullptr)
        owner->EnableFilterEntries(enable);
}
