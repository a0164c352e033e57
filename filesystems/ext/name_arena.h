// The names read from directories, copied into large chunks that live as
// long as the parser: records point into them, and a name is never moved.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

class NameArena {
public:
    // A NUL-terminated copy of the bytes.
    const char* Copy(const void* bytes, std::size_t length)
    {
        if (m_chunks.empty() || m_room - m_used < length + 1) {
            m_room = length + 1 > kChunkBytes ? length + 1 : kChunkBytes;
            m_chunks.push_back(std::make_unique_for_overwrite<char[]>(m_room));
            m_used = 0;
        }
        char* name = m_chunks.back().get() + m_used;
        if (length != 0)
            std::memcpy(name, bytes, length);
        name[length] = '\0';
        m_used += length + 1;
        return name;
    }

    void Clear()
    {
        m_chunks.clear();
        m_used = m_room = 0;
    }

private:
    static constexpr std::size_t kChunkBytes = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> m_chunks;
    std::size_t m_used = 0;
    std::size_t m_room = 0;
};
