// Long loops report a status text or a progress position a few times a
// second instead of once per item; the caller shows the last value itself
// when the loop ends.
#pragma once

#include <cstdint>
#include <functional>

class StatusThrottle {
public:
    // Milliseconds from any fixed point.
    using Clock = std::function<std::uint64_t()>;

    static std::uint64_t SteadyMilliseconds();

    explicit StatusThrottle(std::uint64_t intervalMs = 200, Clock clock = SteadyMilliseconds)
        : m_interval(intervalMs), m_clock(std::move(clock))
    {
    }

    // True for the first call and then at most once per interval.
    bool Due()
    {
        const std::uint64_t now = m_clock();
        if (m_started && now - m_last < m_interval)
            return false;
        m_started = true;
        m_last = now;
        return true;
    }

private:
    std::uint64_t m_interval;
    Clock m_clock;
    bool m_started = false;
    std::uint64_t m_last = 0;
};
