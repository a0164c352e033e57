// The recovery mode chosen on the recovery-mode page, as the pages and the
// parsers pass it around.
#pragma once

#include "platform/win32/win_types.h"

using ScanMode = INT32;

constexpr ScanMode kScanModeNone = -1;
// NTFS keeps 0 while the advanced-options page uses it.
constexpr ScanMode kScanModeAdvancedSearch = 0;
constexpr ScanMode kScanModeStandard = 1;
constexpr ScanMode kScanModeAdvanced = 2;
constexpr ScanMode kScanModeDeep = 3;
