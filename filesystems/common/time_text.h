// The time text of the file list: month/day/year, two blanks, hour and
// minute with AM or PM. Hours 0 to 12 print unchanged with AM, 13 to 23
// less 12 with PM (so 12:40 is "12:40 AM"); seconds are not shown.
#pragma once

#include "platform/win32/cstring.h"
#include "platform/win32/win_types.h"

CString FormatTimeText(const SYSTEMTIME& time);

// The same for a FILETIME (UTC), shown in the local time zone; empty when
// the time does not convert.
CString FormatLocalTimeText(const FILETIME& time);
