// An image reader over bytes in memory, for tests and fuzz targets that
// hand a parser a volume without an image file: offsets plus volumeOffset
// index the buffer; Seek past its end fails, Read past it gives zeros and
// false.
#pragma once

#include "imaging/read_write_interface.h"

#include <cstdint>
#include <cstring>
#include <vector>

class MemoryReader : public readWriteInterface {
public:
    explicit MemoryReader(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    bool Open(const CString& /*path*/) override { return true; }

    bool Seek(INT64 offset, UINT32 /*origin*/) override
    {
        INT64 at = 0;
        if (__builtin_add_overflow(offset, volumeOffset, &at) || at < 0 ||
            static_cast<std::uint64_t>(at) >= m_bytes.size())
            return false;
        m_position = static_cast<std::uint64_t>(at);
        return true;
    }

    bool Read(void* buffer, UINT32 length) override
    {
        auto* out = static_cast<std::uint8_t*>(buffer);
        std::uint64_t available = m_position < m_bytes.size() ? m_bytes.size() - m_position : 0;
        const std::uint64_t count = length < available ? length : available;
        if (count > 0)
            std::memcpy(out, m_bytes.data() + m_position, static_cast<std::size_t>(count));
        std::memset(out + count, 0, length - static_cast<std::size_t>(count));
        m_position += count;
        ++reads;
        return count == length;
    }

    std::vector<std::uint8_t>& bytes() { return m_bytes; }
    // Read calls so far, for tests of how a parser reads.
    std::uint64_t reads = 0;

private:
    std::vector<std::uint8_t> m_bytes;
    std::uint64_t m_position = 0;
};
