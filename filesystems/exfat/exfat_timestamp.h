// exFAT timestamps: 32 bits of local date and time, bits 0-4 the seconds
// in two-second steps, 5-10 minute, 11-15 hour, 16-20 day, 21-24 month,
// 25-31 years since 1980.
#pragma once

#include "platform/win32/cstring.h"
#include "platform/win32/win_types.h"

// The calendar fields as they stand.
SYSTEMTIME ExFatTimestampFields(UINT32 stamp);

// The fields taken as they stand (no time-zone conversion, the 10-ms
// increments left out). False when they form no valid date and time (a
// month 0, a 31st of February, a 60th second): such a time stays unset
// rather than wrapping into another.
bool ExFatTimestampToFileTime(UINT32 stamp, FILETIME& time);

// The file list's text of the fields; empty when they are no valid time.
CString ExFatTimestampText(UINT32 stamp);
