// Runs work in a child process whose address space is capped, to show
// that a parse of a hostile image stays within memory set by what the
// image holds. A sanitizer build reserves far more address space than it
// uses, so there the cap cannot be set.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <new>
#include <type_traits>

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

// The process's address space in bytes (VmSize), or 0 when unknown; a
// cap of this plus a budget lets work take the budget beyond what the
// process already holds.
inline std::uint64_t HeldBytes()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return 0;
    char line[256];
    unsigned long long kib = 0;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "VmSize: %llu kB", &kib) == 1)
            break;
    }
    std::fclose(status);
    return std::uint64_t{kib} * 1024;
}

// True when `work` ended by itself, with status 0, in a child whose
// address space is limited to `bytes` and which is killed after `seconds`.
// A `work` that returns bool fails the child by returning false; one that
// returns nothing fails it with _exit(nonzero).
template <typename Work>
bool EndsWithin(std::uint64_t bytes, unsigned seconds, Work work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
        ::setrlimit(RLIMIT_AS, &limit);
        ::alarm(seconds);
        // Whatever the work throws (std::bad_alloc at the cap) ends the
        // child here, not in the test framework's handler, which would go
        // on to run the remaining tests in the child.
        try {
            if constexpr (std::is_same_v<std::invoke_result_t<Work&>, bool>) {
                if (!work())
                    ::_exit(1);
            } else {
                work();
            }
        } catch (const std::bad_alloc&) {
            std::fputs("out of memory\n", stderr);
            ::_exit(2);
        } catch (...) {
            std::fputs("exception\n", stderr);
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return false;
    if (WIFSIGNALED(status))
        std::fprintf(stderr, "capped child killed by signal %d\n", WTERMSIG(status));
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace address_space_cap
