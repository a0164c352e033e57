// The names read from directories, copied into large chunks that live as
// long as the parser: records point into them, and a name is never moved.
#pragma once

#include "platform/win32/huge_pages.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

class NameArena {
public:
    // A NUL-terminated copy of the bytes.
    const char* Copy(const void* bytes, std::size_t length)
    {
        if (m_chunks.empty() || m_room - m_used < length + 1) {
            // Chunks double from 64 KiB to a huge page as names come: a
            // small volume takes little, a large one few page faults.
            m_next = m_chunks.empty() ? kFirstChunkBytes : std::min(m_next * 2, kHugePageBytes);
            m_room = length + 1 > m_next ? length + 1 : m_next;
            m_chunks.emplace_back(static_cast<char*>(::operator new[](m_room, std::align_val_t{kChunkAlignment(m_room)})),
                                  ChunkDelete{kChunkAlignment(m_room)});
            if (m_room == kHugePageBytes)
                AdviseHugePages(m_chunks.back().get(), m_room);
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
        m_used = m_room = m_next = 0;
    }

private:
    static constexpr std::size_t kFirstChunkBytes = 64 * 1024;
    // A chunk of a huge page's size lies on one.
    static constexpr std::size_t kChunkAlignment(std::size_t bytes)
    {
        return bytes == kHugePageBytes ? kHugePageBytes : alignof(std::max_align_t);
    }
    struct ChunkDelete {
        std::size_t alignment = alignof(std::max_align_t);
        void operator()(char* chunk) const { ::operator delete[](chunk, std::align_val_t{alignment}); }
    };
    std::vector<std::unique_ptr<char[], ChunkDelete>> m_chunks;
    std::size_t m_used = 0;
    std::size_t m_room = 0;
    std::size_t m_next = 0;
};
