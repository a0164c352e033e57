/*
 * Formats a SYSTEMTIME as list text, and a UTC FILETIME after converting it to local time.
 */
#include "time_text.h"

#include "platform/win32/time_api.h"

CString FormatTimeText(const SYSTEMTIME& time)
{
    CString text;
    if (time.wHour >= 13)
        text.Format(L"%02d/%02d/%d  %02d:%02d PM", time.wMonth, time.wDay, time.wYear, time.wHour - 12, time.wMinute);
    else
        text.Format(L"%02d/%02d/%d  %02d:%02d AM", time.wMonth, time.wDay, time.wYear, time.wHour, time.wMinute);
    return text;
}

CString FormatLocalTimeText(const FILETIME& time)
{
    SYSTEMTIME universal;
    SYSTEMTIME local;
    // The null time zone means the current one; either conversion failing yields empty text.
    if (!FileTimeToSystemTime(&time, &universal) || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        return CString();
    return FormatTimeText(local);
}
