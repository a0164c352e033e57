// The one reader of on-disk bytes: a bounds-checked view over a buffer.
// A field read past the end yields 0 and marks the view as having failed,
// so a parser can read a whole record and check ok() once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class ByteView {
public:
    ByteView() = default;
    ByteView(const void* data, std::size_t size) : m_data(static_cast<const std::uint8_t*>(data)), m_size(data ? size : 0) {}

    std::size_t size() const { return m_size; }
    const std::uint8_t* data() const { return m_data; }
    bool ok() const { return m_ok; }

    bool has(std::size_t offset, std::size_t length) const
    {
        return offset <= m_size && length <= m_size - offset;
    }

    std::uint8_t u8(std::size_t offset) const { return static_cast<std::uint8_t>(load(offset, 1, false)); }
    std::uint16_t le16(std::size_t offset) const { return static_cast<std::uint16_t>(load(offset, 2, false)); }
    std::uint32_t le32(std::size_t offset) const { return static_cast<std::uint32_t>(load(offset, 4, false)); }
    std::uint64_t le64(std::size_t offset) const { return load(offset, 8, false); }
    std::uint16_t be16(std::size_t offset) const { return static_cast<std::uint16_t>(load(offset, 2, true)); }
    std::uint32_t be32(std::size_t offset) const { return static_cast<std::uint32_t>(load(offset, 4, true)); }
    std::uint64_t be64(std::size_t offset) const { return load(offset, 8, true); }

    // True when the bytes at offset equal the given ones.
    bool equals(std::size_t offset, const void* expected, std::size_t length) const
    {
        return has(offset, length) && std::memcmp(m_data + offset, expected, length) == 0;
    }

    // The sub-range [offset, offset + length), clipped to the view.
    ByteView sub(std::size_t offset, std::size_t length) const
    {
        if (offset > m_size)
            return ByteView();
        const std::size_t available = m_size - offset;
        return ByteView(m_data + offset, length < available ? length : available);
    }

    // Copies length bytes into out, zero-filling what the view lacks.
    bool copy(std::size_t offset, void* out, std::size_t length) const
    {
        if (!has(offset, length)) {
            std::memset(out, 0, length);
            m_ok = false;
            return false;
        }
        std::memcpy(out, m_data + offset, length);
        return true;
    }

private:
    std::uint64_t load(std::size_t offset, std::size_t width, bool bigEndian) const
    {
        if (!has(offset, width)) {
            m_ok = false;
            return 0;
        }
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            const std::uint64_t byte = m_data[offset + i];
            value |= bigEndian ? byte << (8 * (width - 1 - i)) : byte << (8 * i);
        }
        return value;
    }

    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    mutable bool m_ok = true;
};
