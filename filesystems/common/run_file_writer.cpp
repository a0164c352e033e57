#include "run_file_writer.h"

#include <algorithm>
#include <cstring>

namespace {

// Data moves in pieces of about this size.
constexpr UINT64 kIoBytes = 1u << 20;
// A stretch that fails is read again unit by unit, in pieces no smaller
// than a sector.
constexpr UINT64 kMinRetryBytes = 512;

UINT64 timesOrMax(UINT64 a, UINT64 b)
{
    UINT64 product = 0;
    return __builtin_mul_overflow(a, b, &product) ? ~UINT64{0} : product;
}

} // namespace

void ZeroPastInitialized(UINT64 initializedSize, UINT64 fileOffset, BYTE* data, std::size_t length)
{
    if (fileOffset < initializedSize && initializedSize - fileOffset >= length)
        return;
    const UINT64 from = fileOffset < initializedSize ? initializedSize - fileOffset : 0;
    std::memset(data + from, 0, length - static_cast<std::size_t>(from));
}

bool PlanRunReads(const RunFileLayout& layout, std::span<const MappedRun> runs, ReadAheadPlan& plan)
{
    const UINT64 unit = layout.unitBytes;
    if (unit == 0)
        return true;
    // Each run's units up to the data size, where they lie on the volume;
    // runs that overflow are left out (Write reads nothing there).
    const auto eachStretch = [&](auto&& visit) {
        for (const MappedRun& run : runs) {
            if (run.sparse || run.count == 0)
                continue;
            const UINT64 fileOffset = timesOrMax(run.vcn, unit);
            if (fileOffset >= layout.dataSize)
                continue;
            const UINT64 left = layout.dataSize - fileOffset;
            const UINT64 bytes = std::min(timesOrMax(run.count, unit), left / unit * unit + (left % unit != 0 ? unit : 0));
            UINT64 start = 0;
            if (__builtin_mul_overflow(run.lcn, unit, &start) || __builtin_add_overflow(start, layout.origin, &start))
                continue;
            visit(start, bytes);
        }
    };
    UINT64 total = 0;
    bool fits = true;
    eachStretch([&](UINT64 /*start*/, UINT64 bytes) {
        if (__builtin_add_overflow(total, bytes, &total))
            fits = false;
    });
    if (!fits || total > plan.Room())
        return false;
    eachStretch([&](UINT64 start, UINT64 bytes) { plan.Add(start, bytes); });
    return true;
}

VolumeReadRoom::VolumeReadRoom(VolumeRangeReader& volume) : m_volume(volume)
{
    const UINT64 end = volume.End();
    m_stored = std::min(volume.StoredBytes(), end);
    m_unstored = end - m_stored;
}

void VolumeReadRoom::Take(bool stored, UINT64 bytes)
{
    UINT64& left = stored ? m_stored : m_unstored;
    left -= std::min(left, bytes);
}

bool VolumeReadRoom::TakeRange(UINT64 offset, UINT64 length)
{
    UINT64 end = 0;
    if (__builtin_add_overflow(offset, length, &end))
        end = ~UINT64{0};
    UINT64 stored = 0;
    UINT64 unstored = 0;
    for (UINT64 at = offset; at < end;) {
        bool kind = false;
        UINT64 next = m_volume.StretchEnd(at, end, kind);
        // Past the volume's end nothing is taken (nothing can be read).
        if (next <= at)
            break;
        (kind ? stored : unstored) += next - at;
        at = next;
    }
    if (stored > m_stored || unstored > m_unstored)
        return false;
    m_stored -= stored;
    m_unstored -= unstored;
    return true;
}

bool RunFileWriter::ReadUnits(UINT64 offset, UINT64 count, UINT64 unitBytes, BYTE* out)
{
    return readStretch(offset, count * unitBytes, unitBytes, out);
}

bool RunFileWriter::readStretch(UINT64 offset, UINT64 bytes, UINT64 unitBytes, BYTE* out)
{
    if (m_volume.Read(offset, out, static_cast<std::size_t>(bytes)))
        return true;
    // Something in the stretch failed: a unit that cannot be read is zeros
    // in its place, the others keep their data.
    const UINT64 step = std::max(unitBytes, kMinRetryBytes);
    for (UINT64 done = 0; done < bytes; done += step) {
        const std::size_t piece = static_cast<std::size_t>(std::min(step, bytes - done));
        if (!m_volume.Read(offset + done, out + done, piece))
            std::memset(out + done, 0, piece);
    }
    return false;
}

bool RunFileWriter::Write(const RunFileLayout& data, std::span<const MappedRun> runs, OutputFile& out)
{
    const UINT64 unit = data.unitBytes;
    if (unit == 0)
        return false;
    out.SetSizeLimit(data.dataSize);
    // Whole units per piece; a unit larger than a piece moves in parts.
    const UINT64 pieceBytes = unit <= kIoBytes ? kIoBytes / unit * unit : kIoBytes;
    // Sized for this file's data, and kept from file to file.
    const UINT64 wanted = std::min(pieceBytes, timesOrMax(data.dataSize / unit + 1, unit));
    if (m_buffer.size() < wanted)
        m_buffer.resize(static_cast<std::size_t>(wanted));
    const UINT64 volumeEnd = m_volume.End();
    VolumeReadRoom room(m_volume);
    // Where the stretch of the volume that holds the next bytes ends, and
    // whether the image stores it.
    UINT64 stretchStart = 0;
    UINT64 stretchEnd = 0;
    bool stretchStored = true;
    bool capped = false;
    bool ok = true;
    UINT64 vcn = 0;
    for (const MappedRun& given : runs) {
        if (out.Full() || out.WriteFailed())
            break;
        MappedRun run = given;
        UINT64 runEnd = 0;
        if (__builtin_add_overflow(run.vcn, run.count, &runEnd)) {
            ok = false;
            break;
        }
        if (runEnd <= vcn)
            continue;
        if (run.vcn < vcn) {
            // Its first units were written already.
            const UINT64 skip = vcn - run.vcn;
            run.vcn = vcn;
            run.count -= skip;
            run.lcn += run.sparse ? 0 : skip;
        }
        // Units no run maps, and sparse runs, are zeros in their place.
        if (run.vcn > vcn)
            out.AppendZeros(timesOrMax(run.vcn - vcn, unit));
        vcn = runEnd;
        if (run.sparse) {
            out.AppendZeros(timesOrMax(run.count, unit));
            continue;
        }
        // Only the bytes up to the data size are read.
        const UINT64 fileOffset = timesOrMax(run.vcn, unit);
        const UINT64 left = data.dataSize > fileOffset ? data.dataSize - fileOffset : 0;
        const UINT64 runBytes = std::min(timesOrMax(run.count, unit), left / unit * unit + (left % unit != 0 ? unit : 0));
        UINT64 start = 0;
        if (__builtin_mul_overflow(run.lcn, unit, &start) || __builtin_add_overflow(start, data.origin, &start) ||
            start >= volumeEnd) {
            // Units past the volume: zeros, and the save reports it.
            out.AppendZeros(runBytes);
            ok = false;
            continue;
        }
        for (UINT64 done = 0; done < runBytes && !out.Full() && !out.WriteFailed();) {
            const UINT64 at = start + done;
            if (at < start || at >= volumeEnd) {
                // The run goes on past the volume: zeros, and the save
                // reports it.
                out.AppendZeros(runBytes - done);
                ok = false;
                break;
            }
            if (at < stretchStart || at >= stretchEnd) {
                // Looked up as far as the run goes: one look per block of
                // the file's data, however far a stretch reaches.
                UINT64 reach = 0;
                if (__builtin_add_overflow(start, runBytes, &reach) || reach > volumeEnd)
                    reach = volumeEnd;
                stretchStart = at;
                stretchEnd = m_volume.StretchEnd(at, reach, stretchStored);
                if (stretchEnd <= at) {
                    stretchEnd = reach;
                    stretchStored = true;
                }
            }
            const UINT64 roomLeft = room.Left(stretchStored);
            if (roomLeft == 0) {
                ok = false;
                capped = true;
                break;
            }
            if (!stretchStored) {
                // Zeros the image does not store: a hole, as a sparse run.
                const UINT64 bytes = std::min({runBytes - done, stretchEnd - at, roomLeft});
                room.Take(false, bytes);
                out.AppendZeros(bytes);
                done += bytes;
                continue;
            }
            const UINT64 bytes =
                std::min({runBytes - done, stretchEnd - at, static_cast<UINT64>(m_buffer.size()), roomLeft});
            room.Take(true, bytes);
            // Bytes the image keeps as they are, with no zeros to put in,
            // go from the image file to the output inside the system.
            UINT64 copied = 0;
            UINT64 pieceEnd = 0;
            HANDLE image = nullptr;
            UINT64 imagePosition = 0;
            if (!__builtin_add_overflow(fileOffset, done + bytes, &pieceEnd) && pieceEnd <= data.initializedSize &&
                m_volume.StoredInImageFile(at, bytes, image, imagePosition))
                copied = out.AppendCopy(image, imagePosition, bytes);
            if (copied < bytes) {
                const UINT64 rest = bytes - copied;
                if (!readStretch(at + copied, rest, unit, m_buffer.data()))
                    ok = false;
                ZeroPastInitialized(data.initializedSize, fileOffset + done + copied, m_buffer.data(),
                                    static_cast<std::size_t>(rest));
                out.Append(m_buffer.data(), static_cast<std::size_t>(rest));
            }
            done += bytes;
        }
        if (capped)
            break;
    }
    // Runs that end before the data size leave the file short of it.
    return ok && out.WrittenWhole();
}
