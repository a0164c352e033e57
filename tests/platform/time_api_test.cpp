/*
 * Checks conversions between FILETIME ticks (100 ns since 1601-01-01 UTC), SYSTEMTIME calendar
 * fields and local time. Each table row is converted and, where its year allows, converted back.
 * Local cases set the zone from a POSIX TZ string through ScopedTimeZone, so no time-zone database
 * is needed. Out-of-range ticks and impossible dates must make the conversions fail.
 */
#include "platform/win32/time_api.h"
#include "platform/win32/time_conversion.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

struct Calendar {
    // dayOfWeek counts from Sunday as 0, as wDayOfWeek does. 1601-01-01 was a Monday, which gives
    // 1.
    int year, month, day, hour, minute, second, milliseconds, dayOfWeek;
};

struct FileTimeCase {
    const char* what;
    std::uint64_t ticks;
    Calendar expected;
};

// The Unix epoch is 116444736000000000 ticks, which is 11644473600 seconds after 1601. The largest
// accepted value is the top of signed 64 bits.
const FileTimeCase kFileTimes[] = {
    {"first tick", 0, {1601, 1, 1, 0, 0, 0, 0, 1}},
    {"unix epoch", 116444736000000000ULL, {1970, 1, 1, 0, 0, 0, 0, 4}},
    {"leap day 2000 afternoon", 125963046123450000ULL, {2000, 2, 29, 13, 30, 12, 345, 2}},
    {"last day of 1999", 125911583990000000ULL, {1999, 12, 31, 23, 59, 59, 0, 5}},
    {"largest accepted value", 0x7FFFFFFFFFFFFFFFULL, {30828, 9, 14, 2, 48, 5, 477, 4}},
};

TEST(TimeApi, FileTimeToSystemTimeGivesTheCalendarFields)
{
    for (const auto& c : kFileTimes) {
        SCOPED_TRACE(c.what);
        const FILETIME ft = U64ToFileTime(c.ticks);
        SYSTEMTIME st;
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
        EXPECT_EQ(st.wYear, c.expected.year);
        EXPECT_EQ(st.wMonth, c.expected.month);
        EXPECT_EQ(st.wDay, c.expected.day);
        EXPECT_EQ(st.wHour, c.expected.hour);
        EXPECT_EQ(st.wMinute, c.expected.minute);
        EXPECT_EQ(st.wSecond, c.expected.second);
        EXPECT_EQ(st.wMilliseconds, c.expected.milliseconds);
        EXPECT_EQ(st.wDayOfWeek, c.expected.dayOfWeek);
        // Only rows up to year 30827 are converted back, and the largest row falls in 30828.
        if (st.wYear <= 30827) {
            FILETIME back;
            ASSERT_TRUE(SystemTimeToFileTime(&st, &back));
            // Milliseconds are the finest unit of SYSTEMTIME.
            EXPECT_EQ(FileTimeToU64(back), c.ticks / 10000 * 10000);
        }
    }
}

TEST(TimeApi, RejectsOutOfRangeValues)
{
    // 2^63 lies past the signed range, so the conversion refuses it.
    const FILETIME tooLarge = U64ToFileTime(0x8000000000000000ULL);
    SYSTEMTIME st;
    EXPECT_FALSE(FileTimeToSystemTime(&tooLarge, &st));

    SYSTEMTIME feb30;
    feb30.wYear = 2001;
    feb30.wMonth = 2;
    feb30.wDay = 29;
    FILETIME ft;
    // 2001 is no leap year, so 29 February cannot be converted.
    EXPECT_FALSE(SystemTimeToFileTime(&feb30, &ft));
}

// Each row holds one instant twice: once in UTC and once in the zone given by the POSIX string.
struct LocalCase {
    const char* zone;
    Calendar utc;
    Calendar local;
};

// POSIX zone strings need no time-zone database: "ABC-2" is two hours east
// of UTC; the EST/EDT rule switches on the second Sunday of March.
const LocalCase kLocal[] = {
    {"UTC0", {2020, 6, 1, 10, 15, 0, 7, 0}, {2020, 6, 1, 10, 15, 0, 7, 1}},
    {"ABC-2", {2020, 12, 31, 23, 30, 0, 0, 0}, {2021, 1, 1, 1, 30, 0, 0, 5}},
    {"EST5EDT,M3.2.0,M11.1.0", {2021, 1, 15, 12, 0, 0, 0, 0}, {2021, 1, 15, 7, 0, 0, 0, 5}},
    {"EST5EDT,M3.2.0,M11.1.0", {2021, 7, 15, 12, 0, 0, 0, 0}, {2021, 7, 15, 8, 0, 0, 0, 4}},
};

TEST(TimeApi, UniversalToLocalFollowsTheZone)
{
    for (const auto& c : kLocal) {
        SCOPED_TRACE(c.zone);
        // The row's zone is held for one iteration of the loop.
        const ScopedTimeZone zone(c.zone);
        SYSTEMTIME utc;
        utc.wYear = static_cast<WORD>(c.utc.year);
        utc.wMonth = static_cast<WORD>(c.utc.month);
        utc.wDay = static_cast<WORD>(c.utc.day);
        utc.wHour = static_cast<WORD>(c.utc.hour);
        utc.wMinute = static_cast<WORD>(c.utc.minute);
        utc.wMilliseconds = static_cast<WORD>(c.utc.milliseconds);
        SYSTEMTIME local;
        // A null zone argument means the current zone. "ABC-2" adds two hours to 23:30 on 31
        // December 2020, which gives 01:30 on Friday 1 January 2021. EST5EDT gives UTC-5 in
        // January (12:00 to 07:00) and UTC-4 in July (12:00 to 08:00).
        ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local));
        EXPECT_EQ(local.wYear, c.local.year);
        EXPECT_EQ(local.wMonth, c.local.month);
        EXPECT_EQ(local.wDay, c.local.day);
        EXPECT_EQ(local.wHour, c.local.hour);
        EXPECT_EQ(local.wMinute, c.local.minute);
        EXPECT_EQ(local.wMilliseconds, c.local.milliseconds);
        EXPECT_EQ(local.wDayOfWeek, c.local.dayOfWeek);

        FILETIME utcFile;
        FILETIME localFile;
        ASSERT_TRUE(SystemTimeToFileTime(&utc, &utcFile));
        // The FILETIME route must agree with the SYSTEMTIME route on the local day and hour.
        ASSERT_TRUE(FileTimeToLocalFileTime(&utcFile, &localFile));
        SYSTEMTIME viaFile;
        ASSERT_TRUE(FileTimeToSystemTime(&localFile, &viaFile));
        EXPECT_EQ(viaFile.wDay, local.wDay);
        EXPECT_EQ(viaFile.wHour, local.wHour);
    }
}

TEST(TimeApi, LocalToUniversalUsesTheDatesOwnSummerTime)
{
    struct Case {
        const char* zone;
        Calendar local;
        int utcDay, utcHour, utcMinute;
    };
    const Case cases[] = {
        {"UTC0", {2020, 6, 1, 10, 15, 0, 7, 0}, 1, 10, 15},
        {"ABC-2", {2021, 1, 1, 1, 30, 0, 0, 0}, 31, 23, 30},
        // Winter and summer dates of one zone shift by different hours.
        {"EST5EDT,M3.2.0,M11.1.0", {2021, 1, 15, 7, 0, 0, 0, 0}, 15, 12, 0},
        {"EST5EDT,M3.2.0,M11.1.0", {2021, 7, 15, 8, 0, 0, 0, 0}, 15, 12, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        const ScopedTimeZone zone(c.zone);
        SYSTEMTIME local;
        local.wYear = static_cast<WORD>(c.local.year);
        local.wMonth = static_cast<WORD>(c.local.month);
        local.wDay = static_cast<WORD>(c.local.day);
        local.wHour = static_cast<WORD>(c.local.hour);
        local.wMinute = static_cast<WORD>(c.local.minute);
        SYSTEMTIME utc;
        // Each date uses the offset in force on that local date, so 07:00 in January and 08:00 in
        // July both map to 12:00 UTC.
        ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc));
        EXPECT_EQ(utc.wDay, c.utcDay);
        EXPECT_EQ(utc.wHour, c.utcHour);
        EXPECT_EQ(utc.wMinute, c.utcMinute);
        SYSTEMTIME back;
        // Converting back must give the original local hour.
        ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &back));
        EXPECT_EQ(back.wHour, local.wHour);
    }
    SYSTEMTIME invalid;
    SYSTEMTIME out;
    EXPECT_FALSE(TzSpecificLocalTimeToSystemTime(nullptr, &invalid, &out));
}

} // namespace
