#include "hfs_date.h"

namespace {
// Seconds from 1 January 1601 (where FILETIMEs count from) to 1 January 1904.
constexpr UINT64 kSeconds1601To1904 = 9561628800ULL;
constexpr UINT64 kTicksPerSecond = 10000000ULL;
} // namespace

FILETIME HfsDateToFileTime(UINT32 seconds)
{
    const UINT64 ticks = (kSeconds1601To1904 + seconds) * kTicksPerSecond;
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}
