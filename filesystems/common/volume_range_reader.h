// Reads byte ranges of a volume through the borrowed image reader, in
// large pieces. Offsets are relative to the volume (the reader's
// volumeOffset is set by the caller). The volume ends at its stated size or
// where the virtual disk ends, whichever comes first: a range that reaches
// past that, or that the reader cannot deliver, reads as zeros and is
// reported as a failure, so data never comes from beyond the volume and a
// size read from a hostile boot sector cannot send a walk over terabytes
// that are not there.
#pragma once

#include "platform/win32/win_types.h"

#include <cstddef>
#include <memory>
#include <vector>

class readWriteInterface;

class VolumeRangeReader {
public:
    VolumeRangeReader() = default;

    // `volumeBytes` 0: the size is not known; the disk's end still holds.
    void Attach(readWriteInterface* reader, UINT64 volumeBytes);

    // Where the volume ends for reading.
    UINT64 End();

    // Fills buffer with [offset, offset + length); zeros where it failed.
    bool Read(UINT64 offset, void* buffer, std::size_t length);
    // When [offset, offset + length) lies inside the volume and is kept as
    // it is in one stretch of the image file: that file and the position
    // there (see readWriteInterface::StoredInImageFile).
    bool StoredInImageFile(UINT64 offset, UINT64 length, HANDLE& file, UINT64& position);
    // Tells the reader that [offset, offset + length) will soon be read
    // (see readWriteInterface::WillRead); what lies past the volume is
    // left out.
    void WillRead(UINT64 offset, UINT64 length);

    // Where the stretch from `offset` ends within the volume (at most at
    // `limit`): its bytes are all stored by the image or all not, as
    // `stored` says. What the image does not store reads as zeros.
    UINT64 StretchEnd(UINT64 offset, UINT64 limit, bool& stored);
    // The bytes of the volume the image stores: what a count read from the
    // volume can really describe. Walked once per reader, volume and size.
    UINT64 StoredBytes();
    // The first offset from `offset` on, within the volume, that can hold
    // stored bytes (see readWriteInterface::SkipUnstored).
    UINT64 SkipUnstored(UINT64 offset);

private:
    bool readAligned(UINT64 offset, BYTE* out, std::size_t length);
    UINT64 diskEnd();

    readWriteInterface* m_reader = nullptr;
    UINT64 m_volumeBytes = 0;
    // The first offset the reader cannot seek to, found once per reader
    // and volume offset.
    bool m_diskEndKnown = false;
    UINT64 m_diskEnd = 0;
    INT64 m_diskEndFor = 0;
    bool m_storedKnown = false;
    readWriteInterface* m_storedFor = nullptr;
    INT64 m_storedOffset = 0;
    UINT64 m_storedEnd = 0;
    UINT64 m_stored = 0;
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
    // Clears it and gives its memory back; the next Get takes it anew.
    void Release()
    {
        m_size = 0;
        m_bytes.reset();
        m_held = 0;
    }

private:
    std::size_t m_capacity;
    // Not cleared before a read: every byte of a refill is read into
    // (zeros where the read fails).
    std::unique_ptr<BYTE[]> m_bytes;
    std::size_t m_held = 0;
    UINT64 m_start = 0;
    std::size_t m_size = 0;
};

// Stretches of a volume that reads will soon ask for, gathered in any
// order and told to the reader (WillRead) from the lowest offset up, the
// stretches that lie close together joined: the image is then read from
// front to back whatever order the reads come in, and the system's own
// read-ahead can serve them.
class ReadAheadPlan {
public:
    // Stretches past `budget` bytes in all are not taken; Add says so.
    explicit ReadAheadPlan(UINT64 budget) : m_budget(budget) {}

    // False, taking nothing, when the stretch would pass the budget.
    bool Add(UINT64 offset, UINT64 length);
    UINT64 Bytes() const { return m_bytes; }
    // What the budget still lets in.
    UINT64 Room() const { return m_budget - m_bytes; }
    // Tells the volume and starts afresh.
    void Tell(VolumeRangeReader& volume);

private:
    struct Stretch {
        UINT64 offset = 0;
        UINT64 length = 0;
    };
    UINT64 m_budget;
    UINT64 m_bytes = 0;
    std::vector<Stretch> m_stretches;
};
