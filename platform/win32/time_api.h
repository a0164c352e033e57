// Calendar conversions of the platform: FILETIME (UTC) to calendar fields
// and back, and UTC calendar fields to the local time of the C library's
// time zone (TZ).
#pragma once

#include "win_types.h"

// Opaque: only the current zone (a null pointer) is supported.
struct TIME_ZONE_INFORMATION;

// Fails (FALSE, ERROR_INVALID_PARAMETER) for values of 2^63 and above, as
// the platform does.
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);

// Fails for fields out of range (month 1-12, day within the month, hour
// 0-23, minute and second 0-59, milliseconds 0-999, year 1601-30827).
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime);

// With a null zone, converts with the C library's local time zone,
// daylight saving time of that date included.
BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* universalTime,
                                     SYSTEMTIME* localTime);

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime);

// With a null zone, takes the fields as a local time of the C library's
// zone, with the daylight saving time in force on that date, and gives the
// UTC fields.
BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* localTime,
                                     SYSTEMTIME* universalTime);

