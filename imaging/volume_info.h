// One volume of the virtual disk, as discovery found it or the user named it.
#pragma once

#include "platform/win32/cstring.h"
#include "platform/win32/win_types.h"

struct VolumeInfo {
    CString fileSystem;
    CString label;
    CString indexText;
    CString sizeText;
    INT64 startSector = 0;
};

// The size in bytes a consumer reads back from sizeText: its leading
// decimal integer (digits up to the first non-digit) times 1 MiB; 0 when
// the text begins with no digit.
INT64 VolumeSizeFromText(const CString& sizeText);
