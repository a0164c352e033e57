// A reader over a virtual disk held in memory, for synthetic tests and
// fuzz targets. It keeps the reader contract: Seek positions at the start
// of the sector that holds an offset and fails beyond the disk; Read
// zero-fills and reports failure for what lies beyond the disk and leaves
// the reader at the sector after the last one read. Reads that touch a
// chosen failing range fail with a chosen error, as a damaged image would.
#pragma once

#include "imaging/app_shared_state.h"
#include "imaging/read_write_interface.h"
#include "platform/win32/last_error.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

class MemoryDiskReader : public readWriteInterface {
public:
    // The reader does not copy the disk; it must outlive the reader.
    MemoryDiskReader(const std::uint8_t* disk, std::size_t size) : m_disk(disk), m_size(size - size % 512) {}
    explicit MemoryDiskReader(const std::vector<std::uint8_t>& disk) : MemoryDiskReader(disk.data(), disk.size()) {}

    INT64 lastSeekOffset = 0;

    bool Open(const CString& /*path*/) override
    {
        imageFileLength = m_size;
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
        if (inside > 0)
            std::memcpy(out, m_disk + start, inside);
        bool ok = inside == length;
        if (!ok)
            std::memset(out + inside, 0, length - inside);
        if (placed && start < failEnd && start + length > failStart) {
            SetLastError(failError);
            ok = false;
        }
        INT64 next = 0;
        if (!__builtin_add_overflow(lastSeekOffset, static_cast<INT64>(length - length % 512), &next))
            lastSeekOffset = next;
        return ok;
    }

    // Reads that touch [failStart, failEnd) bytes fail with failError.
    std::uint64_t failStart = 0;
    std::uint64_t failEnd = 0;
    DWORD failError = ERROR_READ_FAULT;
    int reads = 0;

private:
    const std::uint8_t* m_disk;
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
