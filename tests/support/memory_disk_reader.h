// A reader over a virtual disk held in memory, for synthetic tests and
// fuzz targets. It keeps the reader contract: Seek positions at the start
// of the sector that holds an offset and fails beyond the disk; Read
// zero-fills and reports failure for what lies beyond the disk and leaves
// the reader at the sector after the last one read. Reads that touch a
// chosen failing range fail with a chosen error, as a damaged image would.
// A disk may claim more than the bytes it holds, as a dynamic image whose
// header claims a huge disk: what lies past the bytes reads as zeros that
// the image does not store.
#pragma once

#include "imaging/app_shared_state.h"
#include "imaging/read_write_interface.h"
#include "platform/win32/last_error.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

class MemoryDiskReader : public readWriteInterface {
public:
    // The reader does not copy the disk; it must outlive the reader.
    MemoryDiskReader(const std::uint8_t* disk, std::size_t size, std::uint64_t claimedBytes = 0)
        : m_disk(disk), m_stored(size - size % 512),
          m_size(std::max<std::uint64_t>(m_stored, claimedBytes - claimedBytes % 512))
    {
    }
    explicit MemoryDiskReader(const std::vector<std::uint8_t>& disk, std::uint64_t claimedBytes = 0)
        : MemoryDiskReader(disk.data(), disk.size(), claimedBytes)
    {
    }

    INT64 lastSeekOffset = 0;

    bool Open(const CString& /*path*/) override
    {
        imageFileLength = m_stored;
        AppState().g_diskSectorCount = m_size / 512;
        return true;
    }

    bool Seek(INT64 offset, UINT32 /*origin*/) override
    {
        lastSeekOffset = offset;
        std::uint64_t v = 0;
        return position(&v) && v < m_size;
    }

    // Reads from the offset of the last Seek, as the image readers do, so a
    // read after a failed Seek gives zeros and failure.
    bool Read(void* buffer, UINT32 length) override
    {
        ++reads;
        auto* out = static_cast<std::uint8_t*>(buffer);
        std::uint64_t start = 0;
        const bool placed = position(&start);
        const std::uint64_t inside = placed && start < m_size ? std::min<std::uint64_t>(length, m_size - start) : 0;
        const std::uint64_t stored = placed && start < m_stored ? std::min<std::uint64_t>(inside, m_stored - start) : 0;
        if (stored > 0)
            std::memcpy(out, m_disk + start, stored);
        std::memset(out + stored, 0, length - stored);
        for (const auto& [from, to] : unstored) {
            if (placed && from < start + stored && to > start) {
                const std::uint64_t first = std::max(from, start);
                std::memset(out + (first - start), 0, std::min(to, start + stored) - first);
            }
        }
        bool ok = inside == length;
        if (placed && start < failEnd && start + length > failStart) {
            SetLastError(failError);
            ok = false;
        }
        INT64 next = 0;
        if (!__builtin_add_overflow(lastSeekOffset, static_cast<INT64>(length - length % 512), &next))
            lastSeekOffset = next;
        return ok;
    }

    Extent DescribeExtent(INT64 offset, UINT64& length) override
    {
        INT64 at = 0;
        if (__builtin_add_overflow(offset, volumeOffset, &at) || at < 0 || static_cast<std::uint64_t>(at) >= m_size) {
            length = UINT64_MAX;
            return Extent::Beyond;
        }
        const auto v = static_cast<std::uint64_t>(at);
        if (v >= m_stored) {
            length = m_size - v;
            return Extent::Zeros;
        }
        std::uint64_t storedEnd = m_stored;
        for (const auto& [from, to] : unstored) {
            if (v >= from && v < to) {
                length = std::min(to, m_stored) - v;
                return Extent::Zeros;
            }
            if (from > v)
                storedEnd = std::min(storedEnd, from);
        }
        length = storedEnd - v;
        return Extent::Stored;
    }

    // Stretches [first, second) of the held bytes that the image is taken
    // not to store: they read as zeros and are described so.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> unstored;

    // Reads that touch [failStart, failEnd) bytes fail with failError.
    std::uint64_t failStart = 0;
    std::uint64_t failEnd = 0;
    DWORD failError = ERROR_READ_FAULT;
    int reads = 0;

private:
    const std::uint8_t* m_disk;
    // The bytes held, and the disk's claimed size (at least those).
    std::uint64_t m_stored;
    std::uint64_t m_size;

    // The sector that holds lastSeekOffset + volumeOffset.
    bool position(std::uint64_t* v) const
    {
        INT64 at = 0;
        if (__builtin_add_overflow(lastSeekOffset, volumeOffset, &at) || at < 0)
            return false;
        *v = static_cast<std::uint64_t>(at) - static_cast<std::uint64_t>(at) % 512;
        return true;
    }
};
