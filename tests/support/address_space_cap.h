// Runs work in a child process whose address space is capped, to show
// that a parse of a hostile image stays within memory set by what the
// image holds. A sanitizer build reserves far more address space than it
// uses, so there the cap cannot be set.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>

namespace address_space_cap {

constexpr bool SanitizerBuild()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// True when `work` ended by itself, with status 0, in a child whose
// address space is limited to `bytes` and which is killed after `seconds`.
template <typename Work>
bool EndsWithin(std::uint64_t bytes, unsigned seconds, Work work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
        ::setrlimit(RLIMIT_AS, &limit);
        ::alarm(seconds);
        // Whatever the work throws (std::bad_alloc at the cap) ends the
        // child here, not in the test framework's handler.
        try {
            work();
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace address_space_cap
