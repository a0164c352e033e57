#include "platform/win32/huge_pages.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// How many of the pages of [data, data + bytes) are resident.
std::size_t residentPages(void* data, std::size_t bytes)
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> flags((bytes + page - 1) / page);
    if (::mincore(data, bytes, flags.data()) != 0)
        return 0;
    std::size_t resident = 0;
    for (unsigned char flag : flags)
        resident += flag & 1;
    return resident;
}

struct Mapping {
    explicit Mapping(std::size_t length) : bytes(length)
    {
        data = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    }
    ~Mapping()
    {
        if (data != MAP_FAILED)
            ::munmap(data, bytes);
    }
    std::size_t bytes;
    void* data;
};

bool kernelBacksPagesOnRequest()
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    Mapping probe(page);
#ifdef MADV_POPULATE_WRITE
    return probe.data != MAP_FAILED && ::madvise(probe.data, page, MADV_POPULATE_WRITE) == 0;
#else
    return probe.data != MAP_FAILED && ::madvise(probe.data, page, 23) == 0;
#endif
}

// Backing pages ahead must neither change what they hold nor reach past
// the range: the range's whole pages become resident, the rest stay as
// they were.
TEST(PrefaultPages, BacksTheRangesWholePagesAndKeepsTheirBytes)
{
    if (!kernelBacksPagesOnRequest())
        GTEST_SKIP() << "this kernel does not back pages on request (MADV_POPULATE_WRITE)";
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // More than one request's worth, so the stepping is crossed.
    const std::size_t pages = 300;
    Mapping map(pages * page);
    ASSERT_NE(map.data, MAP_FAILED);
    auto* bytes = static_cast<unsigned char*>(map.data);
    // Some pages hold data already.
    for (std::size_t p = 0; p < pages; p += 7)
        std::memset(bytes + p * page, static_cast<int>(p & 0xFF), page);
    // From the middle of page 10 to the middle of page 199: pages 11-198 are whole.
    PrefaultPages(bytes + 10 * page + page / 2, 189 * page);
    // Before anything is read (a read maps a page too).
    EXPECT_EQ(residentPages(bytes + 11 * page, 188 * page), 188u);
    EXPECT_EQ(residentPages(bytes + 10 * page, page), 0u) << "page 10 is only partly in the range";
    EXPECT_EQ(residentPages(bytes + 199 * page, page), 0u) << "page 199 is only partly in the range";
    for (std::size_t p = 0; p < pages; ++p) {
        const unsigned char expected = p % 7 == 0 ? static_cast<unsigned char>(p & 0xFF) : 0;
        ASSERT_EQ(bytes[p * page], expected) << "page " << p;
        ASSERT_EQ(bytes[p * page + page - 1], expected) << "page " << p;
    }
}

// A large array lies on whole huge pages; a smaller one is backed as it
// is made, so filling it costs no fault per page.
TEST(NewLargeArray, LiesOnHugePagesOrIsBackedAtOnce)
{
    struct Case {
        std::size_t bytes;
        bool huge;
    };
    for (const Case c : {Case{100 << 10, false}, Case{(2 << 20) - 1, false}, Case{2 << 20, true}, Case{3 << 20, true}}) {
        const LargeArray<std::byte> array = NewLargeArray<std::byte>(c.bytes);
        ASSERT_NE(array.get(), nullptr);
        const auto at = reinterpret_cast<std::uintptr_t>(array.get());
        EXPECT_EQ(at % kHugePageBytes == 0, c.huge) << c.bytes << " bytes";
        if (c.huge || !kernelBacksPagesOnRequest())
            continue;
        // The whole pages inside it, before anything reads or writes them.
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        const std::uintptr_t first = (at + page - 1) / page * page;
        const std::uintptr_t end = (at + c.bytes) / page * page;
        EXPECT_EQ(residentPages(reinterpret_cast<void*>(first), end - first), (end - first) / page) << c.bytes << " bytes";
    }
}

} // namespace
