// What volume discovery needs from the page that runs it: the page's list
// of volumes, its volume list control, its "Filter Entries" button, its
// progress bar and its status line. The volume list page implements these;
// tests implement them with a recorder.
#pragma once

#include "volume_info.h"

#include "platform/win32/cstring.h"
#include "platform/win32/win_types.h"

#include <memory>
#include <vector>

// The texts of one row of the volume list, by column.
struct VolumeListRow {
    CString volume;      // VOLUME
    CString fileSystem;  // FILE_SYSTEM
    CString volumeSize;  // VOLUME_SIZE
    CString startSector; // START_SECTOR
};

// The static control the scans write their status texts to.
class StatusTextControl {
public:
    virtual ~StatusTextControl() = default;
    virtual void SetWindowTextW(LPCWSTR text) = 0;
};

class VolumeScanOwner {
public:
    virtual ~VolumeScanOwner() = default;

    // The page's volumes, in discovery order; both scans append to it.
    virtual std::vector<VolumeInfo>& Volumes() = 0;

    // Inserts a row at the top of the volume list (item 0). The page owns
    // the row's item data and frees it with the row.
    virtual void InsertVolumeRowAtTop(const VolumeListRow& row, std::unique_ptr<VolumeInfo> itemData) = 0;

    // Enables or disables the "Filter Entries" button.
    virtual void EnableFilterEntries(bool enable) = 0;

    // The progress messages the scans send to the owner window: the range
    // (wParam low, lParam high) and the position (wParam), in permille.
    virtual void OnProgressRange(WPARAM low, LPARAM high) = 0;
    virtual void OnProgressPos(WPARAM position, LPARAM unused) = 0;
};
