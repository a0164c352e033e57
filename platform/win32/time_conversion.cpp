/*
 * Packs the two FILETIME halves into one tick count and back. It also converts ticks to and from
 * POSIX timespec around the 1970 origin.
 */
#include "time_conversion.h"

std::uint64_t FileTimeToU64(const FILETIME& time)
{
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME U64ToFileTime(std::uint64_t value)
{
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return time;
}

timespec FileTimeToTimespec(const FILETIME& time)
{
    // Signed so that times before 1970 stay before 1970.
    const auto ticks = static_cast<std::int64_t>(FileTimeToU64(time) & 0x7FFFFFFFFFFFFFFFULL) - kFileTimeUnixEpoch;
    std::int64_t seconds = ticks / 10000000;
    std::int64_t rest = ticks % 10000000;
    // Moves a negative remainder into the seconds so that tv_nsec stays in 0–999999999. For
    // example, −1 tick becomes tv_sec −1 and tv_nsec 999999900.
    if (rest < 0) {
        rest += 10000000;
        --seconds;
    }
    timespec out{};
    out.tv_sec = static_cast<time_t>(seconds);
    out.tv_nsec = static_cast<long>(rest * 100);
    return out;
}

FILETIME TimespecToFileTime(const timespec& time)
{
    // Any part of tv_nsec below 100 ns is truncated, and times before 1601 clamp to tick 0.
    const std::int64_t ticks = static_cast<std::int64_t>(time.tv_sec) * 10000000 + time.tv_nsec / 100 + kFileTimeUnixEpoch;
    return U64ToFileTime(ticks < 0 ? 0 : static_cast<std::uint64_t>(ticks));
}
