// The size text of the file list: "%.2f GB", "%.2f MB" or "%.2f KB" from
// 2^30, 2^20 and 2^10 bytes on (units of 1024 under the usual labels),
// "%lld Bytes" below.
#pragma once

#include "platform/win32/cstring.h"
#include "platform/win32/win_types.h"

CString FormatSizeText(INT64 size);
