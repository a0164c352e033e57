// FILETIME counts 100-nanosecond intervals since 1601-01-01 UTC.
#pragma once

#include "win_types.h"

#include <ctime>

// Ticks from 1601 to 1970: 134774 days, or 11644473600 seconds, times ten million.
constexpr std::int64_t kFileTimeUnixEpoch = 116444736000000000LL;

std::uint64_t FileTimeToU64(const FILETIME& time);
FILETIME U64ToFileTime(std::uint64_t value);
timespec FileTimeToTimespec(const FILETIME& time);
FILETIME TimespecToFileTime(const timespec& time);
