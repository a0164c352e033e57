/*
 * Unpacks a 32-bit exFAT stamp into calendar fields, uses the system's FILETIME conversion to
 * reject impossible dates, and formats text only for stamps that pass.
 */
#include "exfat_timestamp.h"

#include "filesystems/common/time_text.h"
#include "platform/win32/time_api.h"

SYSTEMTIME ExFatTimestampFields(UINT32 stamp)
{
    SYSTEMTIME fields;
    fields.wYear = static_cast<WORD>(1980 + (stamp >> 25));
    fields.wMonth = static_cast<WORD>((stamp >> 21) & 0x0F);
    fields.wDay = static_cast<WORD>((stamp >> 16) & 0x1F);
    fields.wHour = static_cast<WORD>((stamp >> 11) & 0x1F);
    fields.wMinute = static_cast<WORD>((stamp >> 5) & 0x3F);
    // Seconds are stored in two-second steps, so a field of 29 reads as 58.
    fields.wSecond = static_cast<WORD>(2 * (stamp & 0x1F));
    return fields;
}

bool ExFatTimestampToFileTime(UINT32 stamp, FILETIME& time)
{
    const SYSTEMTIME fields = ExFatTimestampFields(stamp);
    if (SystemTimeToFileTime(&fields, &time))
        return true;
    // A rejected stamp leaves the time zeroed rather than partly written.
    time = FILETIME{};
    return false;
}

CString ExFatTimestampText(UINT32 stamp)
{
    FILETIME ignored;
    // The conversion serves only as the validity check; the text comes from the unconverted
    // fields.
    return ExFatTimestampToFileTime(stamp, ignored) ? FormatTimeText(ExFatTimestampFields(stamp)) : CString();
}
