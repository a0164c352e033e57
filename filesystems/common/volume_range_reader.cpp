/*
 * Bounds every read of a volume by its stated size and by the disk's end, which is found by a
 * binary search on Seek and cached per reader and volume offset. Reads are widened to whole
 * 512-byte sectors and split into pieces of at most 16 MiB. ReadAheadWindow serves consecutive
 * records from one buffered refill, and ReadAheadPlan sorts and joins pending stretches before
 * passing them to WillRead.
 */
#include "volume_range_reader.h"

#include "platform/win32/huge_pages.h"

#include "imaging/read_write_interface.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr UINT64 kSector = 512;
// The largest piece one Seek/Read pair moves.
constexpr std::size_t kMaxPiece = 16u << 20;
} // namespace

void VolumeRangeReader::Attach(readWriteInterface* reader, UINT64 volumeBytes)
{
    // A different reader invalidates the cached disk end; the same reader with a new volumeOffset
    // is caught in diskEnd.
    if (reader != m_reader)
        m_diskEndKnown = false;
    m_reader = reader;
    m_volumeBytes = volumeBytes;
}

UINT64 VolumeRangeReader::diskEnd()
{
    if (m_reader == nullptr)
        return 0;
    if (m_diskEndKnown && m_diskEndFor == m_reader->volumeOffset)
        return m_diskEnd;
    // Seeking succeeds up to the disk's last sector: find that sector by
    // halving.
    UINT64 low = 0;
    // 2^53 sectors is the search ceiling; times 512 it is 2^62, which still fits INT64.
    UINT64 high = UINT64{1} << 53;
    if (!m_reader->Seek(0, 0)) {
        // Not even offset 0 can be sought to, so the disk end is 0.
        high = 0;
    } else if (m_reader->Seek(static_cast<INT64>((high - 1) * kSector), 0)) {
        // The last sector below the ceiling is reachable, so the end is taken as the ceiling.
        low = high;
    } else {
        // Invariant: sector `low` is reachable, sector `high` is not.
        while (high - low > 1) {
            const UINT64 middle = low + (high - low) / 2;
            if (m_reader->Seek(static_cast<INT64>(middle * kSector), 0))
                low = middle;
            else
                high = middle;
        }
        // Example: with sectors 0 to 999 reachable, low ends at 999, so the end is 1000 sectors,
        // 512000 bytes.
        high = low + 1;
    }
    m_diskEnd = high * kSector;
    m_diskEndFor = m_reader->volumeOffset;
    m_diskEndKnown = true;
    return m_diskEnd;
}

UINT64 VolumeRangeReader::End()
{
    const UINT64 disk = diskEnd();
    // A stated size of 0, or one larger than the disk, falls back to the disk end.
    return m_volumeBytes != 0 && m_volumeBytes < disk ? m_volumeBytes : disk;
}

UINT64 VolumeRangeReader::StretchEnd(UINT64 offset, UINT64 limit, bool& stored)
{
    stored = false;
    const UINT64 end = std::min(limit, End());
    // Without a reader, or at or past the end, the stretch is empty and unstored: the larger of
    // offset and end is returned.
    if (m_reader == nullptr || offset >= end)
        return std::max(offset, end);
    return m_reader->StretchEnd(offset, end, stored);
}

UINT64 VolumeRangeReader::SkipUnstored(UINT64 offset)
{
    const UINT64 end = End();
    // Without a reader everything up to the end counts as unstored; from the end on, the offset
    // itself is returned.
    if (m_reader == nullptr || offset >= end)
        return std::max(offset, end);
    return m_reader->SkipUnstored(offset, end);
}

UINT64 VolumeRangeReader::StoredBytes()
{
    const UINT64 end = End();
    // The cached count holds while the reader, its volume offset and the end are unchanged.
    if (m_storedKnown && m_storedFor == m_reader && m_storedOffset == m_reader->volumeOffset && m_storedEnd == end)
        return m_stored;
    UINT64 total = 0;
    for (UINT64 at = 0; at < end;) {
        bool stored = false;
        const UINT64 next = StretchEnd(at, end, stored);
        if (stored)
            total += next - at;
        // A stretch that does not advance ends the walk, so it cannot loop.
        if (next <= at)
            break;
        at = next;
    }
    m_storedKnown = m_reader != nullptr;
    m_storedFor = m_reader;
    m_storedOffset = m_reader != nullptr ? m_reader->volumeOffset : 0;
    m_storedEnd = end;
    m_stored = total;
    return total;
}

bool VolumeRangeReader::readAligned(UINT64 offset, BYTE* out, std::size_t length)
{
    bool ok = true;
    std::size_t done = 0;
    while (done < length) {
        // Pieces of at most 16 MiB also keep the UINT32 cast of the length in range.
        const std::size_t piece = std::min(kMaxPiece, length - done);
        const UINT64 at = offset + done;
        // An offset beyond INT64 or a failed seek zeroes the piece and marks the range failed;
        // later pieces are still tried.
        if (at > static_cast<UINT64>(INT64_MAX) || !m_reader->Seek(static_cast<INT64>(at), 0)) {
            std::memset(out + done, 0, piece);
            ok = false;
        } else if (!m_reader->Read(out + done, static_cast<UINT32>(piece))) {
            ok = false;
        }
        done += piece;
    }
    return ok;
}

bool VolumeRangeReader::Read(UINT64 offset, void* buffer, std::size_t length)
{
    auto* out = static_cast<BYTE*>(buffer);
    if (length == 0)
        return true;
    if (m_reader == nullptr) {
        std::memset(out, 0, length);
        return false;
    }
    // Past the volume's end: zeros, and the range counts as failed.
    const UINT64 end = End();
    std::size_t inside = length;
    bool ok = true;
    // Example: with end 1000, offset 900 and length 200, inside is 100 and the last 100 bytes are
    // zeroed.
    if (offset >= end)
        inside = 0;
    else if (length > end - offset)
        inside = static_cast<std::size_t>(end - offset);
    if (inside < length) {
        std::memset(out + inside, 0, length - inside);
        ok = false;
    }
    if (inside == 0)
        return false;

    // The readers work in whole sectors from sector boundaries.
    const UINT64 first = offset - offset % kSector;
    const UINT64 stop = offset + inside;
    // Example: offset 700 with inside 100 gives first 512, stop 800 and last 1024, so 512 bytes
    // are staged and 100 are copied from position 188.
    const UINT64 last = (stop + kSector - 1) / kSector * kSector;
    if (first == offset && last == stop)
        return readAligned(offset, out, inside) && ok;
    std::vector<BYTE> staging(static_cast<std::size_t>(last - first));
    const bool read = readAligned(first, staging.data(), staging.size());
    std::memcpy(out, staging.data() + (offset - first), inside);
    return read && ok;
}

bool VolumeRangeReader::StoredInImageFile(UINT64 offset, UINT64 length, HANDLE& file, UINT64& position)
{
    if (m_reader == nullptr || length == 0)
        return false;
    const UINT64 end = End();
    // The whole range must lie inside the volume; the length is compared with end - offset so
    // offset + length is never formed.
    if (offset >= end || length > end - offset || offset > static_cast<UINT64>(INT64_MAX))
        return false;
    return m_reader->StoredInImageFile(static_cast<INT64>(offset), length, file, position);
}

void VolumeRangeReader::WillRead(UINT64 offset, UINT64 length)
{
    if (m_reader == nullptr || length == 0)
        return;
    const UINT64 end = End();
    if (offset >= end || offset > static_cast<UINT64>(INT64_MAX))
        return;
    m_reader->WillRead(static_cast<INT64>(offset), std::min(length, end - offset));
}

const BYTE* ReadAheadWindow::Get(VolumeRangeReader& volume, UINT64 offset, std::size_t length)
{
    if (length > m_capacity)
        return nullptr;
    // A hit needs the request to lie wholly in the filled part; the checks are ordered so that no
    // sum can overflow.
    if (m_size != 0 && offset >= m_start && length <= m_size && offset - m_start <= m_size - length)
        return m_bytes.get() + (offset - m_start);
    m_start = offset;
    m_size = 0;
    // Near the volume's end the window stops there.
    std::size_t fill = m_capacity;
    const UINT64 end = volume.End();
    // Example: with capacity 1 MiB and 4096 bytes left before the end, fill is 4096, or the
    // request length if that is larger.
    if (offset < end && end - offset < fill)
        fill = std::max(length, static_cast<std::size_t>(end - offset));
    if (m_held < fill) {
        m_bytes.reset();
        m_held = 0;
        m_bytes = std::make_unique_for_overwrite<BYTE[]>(fill);
        m_held = fill;
        PrefaultPages(m_bytes.get(), fill);
    }
    if (volume.Read(offset, m_bytes.get(), fill)) {
        m_size = fill;
        return m_bytes.get();
    }
    // Part of the window failed (the volume's end, a bad block): keep only
    // what the caller asked for, if that much can be read.
    if (!volume.Read(offset, m_bytes.get(), length))
        return nullptr;
    m_size = length;
    return m_bytes.get();
}

bool ReadAheadPlan::Add(UINT64 offset, UINT64 length)
{
    if (length == 0)
        return true;
    // Compared as a subtraction so no sum can overflow; m_bytes never exceeds the budget.
    if (length > m_budget - m_bytes)
        return false;
    m_bytes += length;
    m_stretches.push_back(Stretch{offset, length});
    return true;
}

void ReadAheadPlan::Tell(VolumeRangeReader& volume)
{
    // Stretches less than this apart are read as one: the gap costs less
    // than a separate request.
    constexpr UINT64 kJoinGap = 64 << 10;
    std::sort(m_stretches.begin(), m_stretches.end(),
              [](const Stretch& a, const Stretch& b) { return a.offset < b.offset; });
    Stretch joined;
    bool open = false;
    for (const Stretch& next : m_stretches) {
        UINT64 end = 0;
        // A stretch whose end would overflow is taken to reach the top of the offset range.
        if (__builtin_add_overflow(next.offset, next.length, &end))
            end = ~UINT64{0};
        const UINT64 joinedEnd = joined.offset + joined.length;
        // A stretch that overlaps the open run or starts within 64 KiB of its end extends that
        // run; because the stretches are sorted, only the run's end can move.
        if (open && (next.offset <= joinedEnd || next.offset - joinedEnd <= kJoinGap)) {
            joined.length = std::max(joined.length, end - joined.offset);
            continue;
        }
        if (open)
            volume.WillRead(joined.offset, joined.length);
        joined = Stretch{next.offset, end - next.offset};
        open = true;
    }
    if (open)
        volume.WillRead(joined.offset, joined.length);
    m_stretches.clear();
    m_bytes = 0;
}
