// What the recovery-mode page holds for the pages after it: a copy of the
// volume chosen on the volume list page and the recovery mode. The results
// page (and, in the advanced mode, the advanced-options page) reads both
// from it while it stays alive, hidden, behind them.
#pragma once

#include "filesystems/common/scan_mode.h"
#include "imaging/volume_info.h"

class RecoveryModeChoice {
public:
    virtual ~RecoveryModeChoice() = default;

    VolumeInfo volume;
    ScanMode scanMode = kScanModeNone;
};
