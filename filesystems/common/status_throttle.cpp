/*
 * Supplies the default clock: steady milliseconds, unaffected by wall-clock changes.
 */
#include "status_throttle.h"

#include <chrono>

std::uint64_t StatusThrottle::SteadyMilliseconds()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
