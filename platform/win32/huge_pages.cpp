#include "huge_pages.h"

#include <algorithm>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Measured on a virtual machine: requests of 256-512 KiB back pages about
// eight times faster than faults; larger ones are slower again.
constexpr std::size_t kPrefaultStepBytes = std::size_t{512} << 10;

#ifdef MADV_POPULATE_WRITE
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
// Linux's number, for headers older than the running kernel.
constexpr int kPopulateWrite = 23;
#endif

// The whole pages of `pageBytes` inside [data, data + bytes): [first, end),
// empty when end <= first.
struct PageSpan {
    std::uintptr_t first = 0;
    std::uintptr_t end = 0;
    bool Empty() const { return end <= first; }
};

PageSpan wholePages(const void* data, std::size_t bytes, std::size_t pageBytes)
{
    if (data == nullptr)
        return {};
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    return {(start + pageBytes - 1) & ~std::uintptr_t{pageBytes - 1}, (start + bytes) & ~std::uintptr_t{pageBytes - 1}};
}

std::size_t smallPageBytes()
{
    static const std::size_t bytes = [] {
        const long page = ::sysconf(_SC_PAGESIZE);
        return page > 0 ? static_cast<std::size_t>(page) : std::size_t{4096};
    }();
    return bytes;
}

} // namespace

void AdviseHugePages(void* data, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    const PageSpan span = wholePages(data, bytes, kHugePageBytes);
    if (!span.Empty())
        ::madvise(reinterpret_cast<void*>(span.first), span.end - span.first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void PrefaultPages(void* data, std::size_t bytes)
{
#ifdef __linux__
    const PageSpan span = wholePages(data, bytes, smallPageBytes());
    for (std::uintptr_t at = span.first; at < span.end; at += kPrefaultStepBytes) {
        // A kernel without the request refuses the first one: the pages
        // then come with their first writes, as they always did.
        if (::madvise(reinterpret_cast<void*>(at), std::min(kPrefaultStepBytes, span.end - at), kPopulateWrite) != 0)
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
    const PageSpan huge = wholePages(data, bytes, kHugePageBytes);
    if (huge.Empty()) {
        PrefaultPages(data, bytes);
        return;
    }
    // The huge pages come whole with their first write.
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    PrefaultPages(data, huge.first - start);
    PrefaultPages(reinterpret_cast<void*>(huge.end), start + bytes - huge.end);
}
