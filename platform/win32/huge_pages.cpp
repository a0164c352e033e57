#include "huge_pages.h"

#include <algorithm>
#include <cstdint>

#include <sys/mman.h>

void AdviseHugePages(void* data, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + kHugePageBytes - 1) & ~std::uintptr_t{kHugePageBytes - 1};
    const std::uintptr_t end = (start + bytes) & ~std::uintptr_t{kHugePageBytes - 1};
    if (data == nullptr || end <= first)
        return;
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

namespace {

constexpr std::size_t kSmallPageBytes = 4096;
// Measured on a virtual machine: requests of 256-512 KiB back pages about
// eight times faster than faults; larger ones are slower again.
constexpr std::size_t kPrefaultStepBytes = std::size_t{512} << 10;

#ifdef MADV_POPULATE_WRITE
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
// Linux's number, for headers older than the running kernel.
constexpr int kPopulateWrite = 23;
#endif

} // namespace

void PrefaultPages(void* data, std::size_t bytes)
{
#ifdef __linux__
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + kSmallPageBytes - 1) & ~std::uintptr_t{kSmallPageBytes - 1};
    const std::uintptr_t end = (start + bytes) & ~std::uintptr_t{kSmallPageBytes - 1};
    if (data == nullptr || end <= first)
        return;
    for (std::uintptr_t at = first; at < end; at += kPrefaultStepBytes) {
        // A kernel without the request refuses the first one: the pages
        // then come with their first writes, as they always did.
        if (::madvise(reinterpret_cast<void*>(at), std::min(kPrefaultStepBytes, end - at), kPopulateWrite) != 0)
            return;
    }
#else
    (void)data;
    (void)bytes;
#endif
}

void PrepareLargeArray(void* data, std::size_t bytes)
{
    AdviseHugePages(data, bytes);
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + kHugePageBytes - 1) & ~std::uintptr_t{kHugePageBytes - 1};
    const std::uintptr_t end = (start + bytes) & ~std::uintptr_t{kHugePageBytes - 1};
    if (data == nullptr)
        return;
    if (end <= first) {
        PrefaultPages(data, bytes);
        return;
    }
    // The huge pages come whole with their first write.
    PrefaultPages(data, first - start);
    PrefaultPages(reinterpret_cast<void*>(end), start + bytes - end);
}
