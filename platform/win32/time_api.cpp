/*
 * Converts between FILETIME ticks, UTC calendar fields and the C library's local time.
 * FileTimeToSystemTime splits ticks into days and seconds of the day. It moves the days from the
 * 1601 origin to 1970 and turns them into a date with civilFromDays. SystemTimeToFileTime goes
 * back through daysFromCivil. The local-time functions pass through time_t with localtime_r,
 * mktime or gmtime_r, and they accept only a null zone. Each failure sets ERROR_INVALID_PARAMETER
 * and returns FALSE without writing the output.
 */
#include "time_api.h"

#include "last_error.h"
#include "time_conversion.h"

#include <ctime>

namespace {

constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::int64_t kSecondsPerDay = 86400;
// Days from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kDays1601To1970 = 134774;

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    // Counts years from March so that the leap day falls last in the year, which puts January and
    // February in the year before. The era is a floor-divided block of 400 years (146097 days).
    // Trace for 1970-01-01: year becomes 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra
    // 135080, and 4 × 146097 + 135080 − 719468 gives 0.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

void civilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day)
{
    // Undoes daysFromCivil. It shifts to a March-first year, finds the era and the year within it,
    // then finds the month from the day of the year. Trace for 0: era 4, dayOfEra 135080,
    // yearOfEra 369, dayOfYear 306 and mp 10, giving day 1, month 1 and year 369 + 1600 + 1 =
    // 1970.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

bool isLeap(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned daysInMonth(unsigned year, unsigned month)
{
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

// The day limit follows leap years through daysInMonth, so 29 February passes in 2000 but fails in
// 1900.
bool validSystemTime(const SYSTEMTIME& t)
{
    return t.wYear >= 1601 && t.wYear <= 30827 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
           t.wDay <= daysInMonth(t.wYear, t.wMonth) && t.wHour <= 23 && t.wMinute <= 59 && t.wSecond <= 59 &&
           t.wMilliseconds <= 999;
}

// Seconds since 1970 of calendar fields taken as UTC.
std::int64_t unixSeconds(const SYSTEMTIME& t)
{
    return daysFromCivil(t.wYear, t.wMonth, t.wDay) * kSecondsPerDay + t.wHour * 3600 + t.wMinute * 60 + t.wSecond;
}

// tm counts years from 1900 and months from 0. tm_wday keeps 0 as Sunday, the numbering
// FileTimeToSystemTime also produces.
SYSTEMTIME fromTm(const std::tm& fields, WORD milliseconds)
{
    SYSTEMTIME out;
    out.wYear = static_cast<WORD>(fields.tm_year + 1900);
    out.wMonth = static_cast<WORD>(fields.tm_mon + 1);
    out.wDayOfWeek = static_cast<WORD>(fields.tm_wday);
    out.wDay = static_cast<WORD>(fields.tm_mday);
    out.wHour = static_cast<WORD>(fields.tm_hour);
    out.wMinute = static_cast<WORD>(fields.tm_min);
    out.wSecond = static_cast<WORD>(fields.tm_sec);
    out.wMilliseconds = milliseconds;
    return out;
}

} // namespace

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime)
{
    if (fileTime == nullptr || systemTime == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::uint64_t ticks = FileTimeToU64(*fileTime);
    // Values with the top bit set are refused, so the count fits a signed 64-bit integer. The
    // largest accepted value still lands in year 30828, within a WORD.
    if (ticks >= 0x8000000000000000ULL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto signedTicks = static_cast<std::int64_t>(ticks);
    const std::int64_t totalSeconds = signedTicks / kTicksPerSecond;
    const std::int64_t days = totalSeconds / kSecondsPerDay;
    const std::int64_t secondOfDay = totalSeconds % kSecondsPerDay;
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    // Days since 1601 become days since 1970 for civilFromDays. Example: ticks equal to
    // kFileTimeUnixEpoch give 134774 days and second 0, hence 1970-01-01 00:00:00.000.
    civilFromDays(days - kDays1601To1970, year, month, day);
    SYSTEMTIME out;
    out.wYear = static_cast<WORD>(year);
    out.wMonth = static_cast<WORD>(month);
    out.wDay = static_cast<WORD>(day);
    // 1601-01-01 was a Monday.
    out.wDayOfWeek = static_cast<WORD>((days + 1) % 7);
    out.wHour = static_cast<WORD>(secondOfDay / 3600);
    out.wMinute = static_cast<WORD>(secondOfDay / 60 % 60);
    out.wSecond = static_cast<WORD>(secondOfDay % 60);
    out.wMilliseconds = static_cast<WORD>(signedTicks % kTicksPerSecond / 10000);
    *systemTime = out;
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime)
{
    if (systemTime == nullptr || fileTime == nullptr || !validSystemTime(*systemTime)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Adds back the 134774 days between the two origins, in seconds, so 1601-01-01 00:00:00 yields
    // 0 ticks.
    const std::int64_t seconds = unixSeconds(*systemTime) + kDays1601To1970 * kSecondsPerDay;
    *fileTime = U64ToFileTime(static_cast<std::uint64_t>(seconds * kTicksPerSecond +
                                                         systemTime->wMilliseconds * std::int64_t{10000}));
    return TRUE;
}

BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* universalTime,
                                     SYSTEMTIME* localTime)
{
    if (zone != nullptr || universalTime == nullptr || localTime == nullptr || !validSystemTime(*universalTime)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto seconds = static_cast<std::time_t>(unixSeconds(*universalTime));
    std::tm fields{};
    if (::localtime_r(&seconds, &fields) == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *localTime = fromTm(fields, universalTime->wMilliseconds);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime)
{
    if (fileTime == nullptr || localFileTime == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Drops the top bit rather than refusing it, so the count is never negative. The zone offset
    // is looked up at the UTC instant these ticks stand for.
    const auto ticks = static_cast<std::int64_t>(FileTimeToU64(*fileTime) & 0x7FFFFFFFFFFFFFFFULL);
    const auto seconds = static_cast<std::time_t>(ticks / kTicksPerSecond - kDays1601To1970 * kSecondsPerDay);
    std::tm fields{};
    if (::localtime_r(&seconds, &fields) == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // tm_gmtoff is the zone's offset east of UTC in seconds at that instant, summer time included.
    // A result before 1601, possible in a zone west of UTC, is clamped to 0.
    const std::int64_t local = ticks + static_cast<std::int64_t>(fields.tm_gmtoff) * kTicksPerSecond;
    *localFileTime = U64ToFileTime(static_cast<std::uint64_t>(local < 0 ? 0 : local));
    return TRUE;
}

BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* localTime,
                                     SYSTEMTIME* universalTime)
{
    if (zone != nullptr || localTime == nullptr || universalTime == nullptr || !validSystemTime(*localTime)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::tm fields{};
    fields.tm_year = localTime->wYear - 1900;
    fields.tm_mon = localTime->wMonth - 1;
    fields.tm_mday = localTime->wDay;
    fields.tm_hour = localTime->wHour;
    fields.tm_min = localTime->wMinute;
    fields.tm_sec = localTime->wSecond;
    // The zone's rules say whether summer time was in force then.
    fields.tm_isdst = -1;
    // mktime reads the fields as local time and returns Unix seconds, or −1 when it cannot
    // represent them.
    const std::time_t seconds = std::mktime(&fields);
    std::tm universal{};
    if (seconds == static_cast<std::time_t>(-1) || ::gmtime_r(&seconds, &universal) == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *universalTime = fromTm(universal, localTime->wMilliseconds);
    return TRUE;
}
