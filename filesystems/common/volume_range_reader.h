// Reads byte ranges of a volume through the borrowed image reader, in
// large pieces. Offsets are relative to the volume (the reader's
// volumeOffset is set by the caller). A range that reaches past the
// volume's end, or that the reader cannot deliver, reads as zeros and is
// reported as a failure, so data read from the volume never comes from
// beyond it.
#pragma once

#include "platform/win32/win_types.h"

#include <cstddef>
#include <vector>

class readWriteInterface;

class VolumeRangeReader {
public:
    VolumeRangeReader() = default;

    // `volumeBytes` 0: the end is not known and not checked.
    void Attach(readWriteInterface* reader, UINT64 volumeBytes)
    {
        m_reader = reader;
        m_volumeBytes = volumeBytes;
    }
    UINT64 VolumeBytes() const { return m_volumeBytes; }

    // Fills buffer with [offset, offset + length); zeros where it failed.
    bool Read(UINT64 offset, void* buffer, std::size_t length);

private:
    bool readAligned(UINT64 offset, BYTE* out, std::size_t length);

    readWriteInterface* m_reader = nullptr;
    UINT64 m_volumeBytes = 0;
};

// A read-ahead window for walks that read one record after another: a
// record inside the window costs no read; one outside refills the window
// from that record on.
class ReadAheadWindow {
public:
    explicit ReadAheadWindow(std::size_t windowBytes) : m_capacity(windowBytes) {}

    // The bytes [offset, offset + length) (length at most the window),
    // or nullptr when they could not be read.
    const BYTE* Get(VolumeRangeReader& volume, UINT64 offset, std::size_t length);
    void Clear() { m_size = 0; }

private:
    std::size_t m_capacity;
    std::vector<BYTE> m_bytes;
    UINT64 m_start = 0;
    std::size_t m_size = 0;
};
