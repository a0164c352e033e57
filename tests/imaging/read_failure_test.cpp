// A sector the image file cannot deliver becomes zeros and makes Read
// fail, while the sectors around it are still read. /proc/self/mem gives a
// real read error (EIO) for addresses that are not mapped.
#include "imaging/block_mapped_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// Maps the virtual disk one to one onto this process's memory, from a
// base address: three pages, the middle one unmapped.
class MemoryImageReader : public BlockMappedReader {
public:
    explicit MemoryImageReader(std::uint64_t base) : m_base(base) {}

    bool Open(const CString& path) override
    {
        if (!OpenImageFile(path))
            return false;
        imageFileLength = std::numeric_limits<UINT64>::max();
        return true;
    }

protected:
    Run MapPosition(UINT64 v) override
    {
        Run run;
        if (v >= 3 * 4096)
            return run;
        run.kind = Run::Kind::Allocated;
        run.filePosition = m_base + v;
        run.length = 3 * 4096 - v;
        return run;
    }

private:
    std::uint64_t m_base;
};

TEST(ReadFailure, UnreadableSectorsAreZerosAndTheReadFails)
{
    const long page = ::sysconf(_SC_PAGESIZE);
    ASSERT_EQ(page, 4096);
    auto* area = static_cast<std::uint8_t*>(::mmap(nullptr, 3 * 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(area, MAP_FAILED);
    std::memset(area, 0x11, 4096);
    std::memset(area + 2 * 4096, 0x33, 4096);
    ASSERT_EQ(::munmap(area + 4096, 4096), 0);

    MemoryImageReader reader(reinterpret_cast<std::uintptr_t>(area));
    ASSERT_TRUE(reader.Open(L"/proc/self/mem"));
    std::vector<std::uint8_t> buffer(3 * 4096, 0xCC);
    ASSERT_TRUE(reader.Seek(0, 0));
    EXPECT_FALSE(reader.Read(buffer.data(), static_cast<UINT32>(buffer.size())));
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        const std::uint8_t want = i < 4096 ? 0x11 : (i < 2 * 4096 ? 0x00 : 0x33);
        ASSERT_EQ(buffer[i], want) << "at " << i;
    }
    // The reader moved on past what it read, as after any read.
    EXPECT_EQ(reader.lastSeekOffset, 3 * 4096);
    ::munmap(area, 4096);
    ::munmap(area + 2 * 4096, 4096);
}

} // namespace
