// The candidate searches of advanced mode look at the start of every
// sector of a volume: the volume is read from its start in large chunks
// (never a read per sector), and the first bytes of each 512-byte sector
// are offered in turn. Whole chunks the image does not store are zeros,
// where none of the searched structures begins: they are passed over
// unread, so a large disk with little stored ends in the time of what it
// stores.
#pragma once

#include "volume_range_reader.h"

#include "imaging/byte_view.h"

#include <algorithm>
#include <cstddef>
#include <vector>

// The volume is read in pieces of this size.
constexpr std::size_t kSectorScanChunk = std::size_t{10} << 20;

// `beforeChunk(position)` runs before each chunk is read and ends the scan
// when it returns false; `onSector(offset, head)` is given the first
// `headBytes` of each sector of the chunk (offset from the volume's
// start) and passes over the chunk's other sectors when it returns false;
// `afterChunk()` runs after the chunk's sectors and ends the scan when it
// returns false. A sector of zeros must never be what `onSector` looks
// for: unstored chunks are not offered.
template <typename BeforeChunk, typename OnSector, typename AfterChunk>
void ScanSectorStarts(VolumeRangeReader& volume, std::size_t headBytes, BeforeChunk beforeChunk, OnSector onSector,
                      AfterChunk afterChunk)
{
    constexpr std::size_t kStepBytes = 512;
    const UINT64 end = volume.End();
    std::vector<BYTE> chunk;
    for (UINT64 position = 0; position < end; position += kSectorScanChunk) {
        const UINT64 stored = std::min(volume.SkipUnstored(position), end);
        if (stored - position >= kSectorScanChunk) {
            // The chunks keep their places: only whole ones are passed.
            position += (stored - position) / kSectorScanChunk * kSectorScanChunk;
            if (position >= end)
                break;
        }
        if (!beforeChunk(position))
            return;
        const std::size_t length = static_cast<std::size_t>(std::min<UINT64>(kSectorScanChunk, end - position));
        chunk.resize(length);
        volume.Read(position, chunk.data(), length);
        const ByteView bytes(chunk.data(), length);
        for (std::size_t at = 0; at + headBytes <= length; at += kStepBytes) {
            if (!onSector(position + at, bytes.sub(at, headBytes)))
                break;
        }
        if (!afterChunk())
            return;
    }
}
