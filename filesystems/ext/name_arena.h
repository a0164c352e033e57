// The names read from directories, copied into large chunks that live as
// long as the parser: a record keeps a 32-bit reference to its name (its
// chunk above, its place in the chunk below), and a name is never moved.
#pragma once

#include "platform/win32/huge_pages.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

class NameArena {
public:
    using Ref = std::uint32_t;
    // A name starts below a huge page into its chunk: a chunk is at most
    // that large unless it holds one longer name alone, which starts at 0.
    static constexpr unsigned kOffsetBits = 21;
    static_assert(std::size_t{1} << kOffsetBits == kHugePageBytes);
    // The last chunk number is never used: the references it would give
    // are free for the callers' own marks, such as kNoName.
    static constexpr std::size_t kMaxChunks = (std::size_t{1} << (32 - kOffsetBits)) - 1;
    static constexpr Ref kNoName = UINT32_MAX;
    static constexpr Ref kFirstReserved = static_cast<Ref>(kMaxChunks << kOffsetBits);

    // Fewer chunks than the references allow, for tests of running out.
    explicit NameArena(std::size_t chunkLimit = kMaxChunks) : m_chunkLimit(std::min(chunkLimit, kMaxChunks)) {}

    // A NUL-terminated copy of the bytes; kNoName once the chunks the
    // references can tell apart are used up (over 4 GiB of names, which
    // only a hostile volume's directories give): that name is not kept.
    Ref Copy(const void* bytes, std::size_t length)
    {
        if (m_chunks.empty() || m_room - m_used < length + 1) {
            if (m_chunks.size() >= m_chunkLimit)
                return kNoName;
            // Chunks double from 64 KiB to a huge page as names come: a
            // small volume takes little, a large one few page faults.
            m_next = m_chunks.empty() ? kFirstChunkBytes : std::min(m_next * 2, kHugePageBytes);
            m_room = length + 1 > m_next ? length + 1 : m_next;
            m_chunks.push_back(NewLargeArray<char>(m_room));
            m_used = 0;
        }
        char* name = m_chunks.back().get() + m_used;
        if (length != 0)
            std::memcpy(name, bytes, length);
        name[length] = '\0';
        const Ref ref = static_cast<Ref>((m_chunks.size() - 1) << kOffsetBits | m_used);
        m_used += length + 1;
        return ref;
    }

    // The name a reference from Copy gives; nullptr for kNoName.
    const char* Text(Ref ref) const
    {
        if (ref == kNoName)
            return nullptr;
        return m_chunks[ref >> kOffsetBits].get() + (ref & ((Ref{1} << kOffsetBits) - 1));
    }

    void Clear()
    {
        m_chunks.clear();
        m_used = m_room = m_next = 0;
    }

private:
    static constexpr std::size_t kFirstChunkBytes = 64 * 1024;
    // A chunk of a huge page's size lies on one.
    std::vector<LargeArray<char>> m_chunks;
    std::size_t m_used = 0;
    std::size_t m_room = 0;
    std::size_t m_next = 0;
    std::size_t m_chunkLimit = kMaxChunks;
};
