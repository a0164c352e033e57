// A reader over a virtual disk that claims far more than it holds: a few
// pieces at their offsets, zeros everywhere else. The zeros are either not
// stored, as in a dynamic image that never wrote them, or stored, as in a
// fixed image that keeps every byte of the disk. Seek and Read keep the
// reader contract as MemoryDiskReader does.
#pragma once

#include "imaging/app_shared_state.h"
#include "imaging/read_write_interface.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

class SparseDiskReader : public readWriteInterface {
public:
    // `pieces`: disk offset -> bytes, at and of whole sectors, apart.
    SparseDiskReader(std::map<std::uint64_t, std::vector<std::uint8_t>> pieces, std::uint64_t diskBytes,
                     bool zerosStored)
        : m_pieces(std::move(pieces)), m_size(diskBytes - diskBytes % 512), m_zerosStored(zerosStored)
    {
    }

    std::uint64_t HeldBytes() const
    {
        std::uint64_t held = 0;
        for (const auto& [at, bytes] : m_pieces)
            held += bytes.size();
        return held;
    }

    bool Open(const CString& /*path*/) override
    {
        imageFileLength = HeldBytes();
        AppState().g_diskSectorCount = m_size / 512;
        return true;
    }

    bool Seek(INT64 offset, UINT32 /*origin*/) override
    {
        m_seek = offset;
        std::uint64_t at = 0;
        return position(&at) && at < m_size;
    }

    bool Read(void* buffer, UINT32 length) override
    {
        auto* out = static_cast<std::uint8_t*>(buffer);
        std::memset(out, 0, length);
        std::uint64_t start = 0;
        if (!position(&start) || start >= m_size)
            return false;
        const std::uint64_t end = start + std::min<std::uint64_t>(length, m_size - start);
        auto piece = m_pieces.upper_bound(start);
        if (piece != m_pieces.begin())
            --piece;
        for (; piece != m_pieces.end() && piece->first < end; ++piece) {
            const std::uint64_t from = std::max(piece->first, start);
            const std::uint64_t to = std::min(piece->first + piece->second.size(), end);
            if (from < to)
                std::memcpy(out + (from - start), piece->second.data() + (from - piece->first), to - from);
        }
        m_seek += static_cast<INT64>(length - length % 512);
        return end - start == length;
    }

    Extent DescribeExtent(INT64 offset, UINT64& length) override
    {
        INT64 signedAt = 0;
        if (__builtin_add_overflow(offset, volumeOffset, &signedAt) || signedAt < 0 ||
            static_cast<std::uint64_t>(signedAt) >= m_size) {
            length = UINT64_MAX;
            return Extent::Beyond;
        }
        const auto at = static_cast<std::uint64_t>(signedAt);
        if (m_zerosStored) {
            length = m_size - at;
            return Extent::Stored;
        }
        auto piece = m_pieces.upper_bound(at);
        if (piece != m_pieces.begin()) {
            const auto before = std::prev(piece);
            if (at < before->first + before->second.size()) {
                length = before->first + before->second.size() - at;
                return Extent::Stored;
            }
        }
        length = (piece != m_pieces.end() ? std::min(piece->first, m_size) : m_size) - at;
        return Extent::Zeros;
    }

private:
    bool position(std::uint64_t* at) const
    {
        INT64 signedAt = 0;
        if (__builtin_add_overflow(m_seek, volumeOffset, &signedAt) || signedAt < 0)
            return false;
        *at = static_cast<std::uint64_t>(signedAt) - static_cast<std::uint64_t>(signedAt) % 512;
        return true;
    }

    std::map<std::uint64_t, std::vector<std::uint8_t>> m_pieces;
    std::uint64_t m_size;
    bool m_zerosStored;
    INT64 m_seek = 0;
};
