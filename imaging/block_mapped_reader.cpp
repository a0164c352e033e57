#include "block_mapped_reader.h"

#include "platform/win32/file_api.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {
constexpr UINT64 kSector = 512;
// One positional read moves at most this much, so a huge request never
// turns into a single enormous system call.
constexpr std::size_t kMaxChunk = 64u << 20;
} // namespace

BlockMappedReader::~BlockMappedReader() { CloseImageFile(); }

void BlockMappedReader::CloseImageFile()
{
    imageFile.m_hFile = CFile::hFileNull;
    if (imageHandle != nullptr && imageHandle != INVALID_HANDLE_VALUE)
        ::CloseHandle(imageHandle);
    imageHandle = nullptr;
}

bool BlockMappedReader::OpenImageFile(const CString& path)
{
    CloseImageFile();
    blockTable.clear();
    tableEntriesRead = 0;
    imageFileLength = 0;
    lastSeekOffset = 0;
    blockAllocated = 1;
    m_diskBytes = 0;
    HANDLE file = ::CreateFileW(path.GetString(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    imageHandle = file;
    imageFile.m_hFile = file;
    LARGE_INTEGER size;
    size.QuadPart = 0;
    if (::GetFileSizeEx(file, &size))
        imageFileLength = static_cast<UINT64>(size.QuadPart);
    return true;
}

void BlockMappedReader::SetDiskSectors(UINT64 sectors)
{
    m_diskBytes = sectors > std::numeric_limits<UINT64>::max() / kSector ? std::numeric_limits<UINT64>::max()
                                                                          : sectors * kSector;
}

bool BlockMappedReader::ReadImageAt(UINT64 position, void* buffer, std::size_t length, std::size_t* got)
{
    auto* out = static_cast<BYTE*>(buffer);
    std::size_t done = 0;
    bool ok = true;
    while (done < length && position + done < imageFileLength) {
        const std::size_t chunk = std::min(length - done, kMaxChunk);
        OVERLAPPED at;
        const UINT64 where = position + done;
        at.Offset = static_cast<DWORD>(where & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(where >> 32);
        DWORD read = 0;
        if (!::ReadFile(imageHandle, out + done, static_cast<DWORD>(chunk), &read, &at)) {
            ok = false;
            break;
        }
        if (read == 0)
            break;
        done += read;
    }
    if (done < length)
        std::memset(out + done, 0, length - done);
    if (got != nullptr)
        *got = done;
    return ok;
}

bool BlockMappedReader::readAllocated(UINT64 position, BYTE* out, std::size_t length)
{
    if (ReadImageAt(position, out, length))
        return true;
    // Something in the run could not be read: take it sector by sector so
    // only the sectors that failed become zeros.
    bool ok = true;
    for (std::size_t done = 0; done < length; done += kSector) {
        const std::size_t piece = std::min<std::size_t>(kSector, length - done);
        if (!ReadImageAt(position + done, out + done, piece)) {
            std::memset(out + done, 0, piece);
            ok = false;
        }
    }
    return ok;
}

BlockMappedReader::Run BlockMappedReader::mapChecked(INT64 offset, bool alignToSector)
{
    INT64 v = 0;
    if (__builtin_add_overflow(offset, volumeOffset, &v) || v < 0 || imageHandle == nullptr)
        return Run{};
    UINT64 position = static_cast<UINT64>(v);
    if (alignToSector)
        position -= position % kSector;
    // The disk ends where its header says, even where a table sized from
    // its region (or a grain directory) reaches further: what lies past it
    // is not the disk's, and a read there fails like one past the table.
    if (m_diskBytes != 0 && position >= m_diskBytes)
        return Run{};
    Run run = MapPosition(position);
    if (run.length == 0)
        run.length = std::numeric_limits<UINT64>::max();
    if (m_diskBytes != 0 && run.kind != Run::Kind::Beyond)
        run.length = std::min(run.length, m_diskBytes - position);
    return run;
}

bool BlockMappedReader::Seek(INT64 offset, UINT32 /*origin*/)
{
    lastSeekOffset = offset;
    const Run run = mapChecked(offset, DropsSectorOffset());
    if (run.kind == Run::Kind::Beyond)
        return false;
    blockAllocated = run.kind == Run::Kind::Allocated ? 1 : 0;
    return true;
}

readWriteInterface::Extent BlockMappedReader::DescribeExtent(INT64 offset, UINT64& length)
{
    const Run run = mapChecked(offset, false);
    length = run.length;
    switch (run.kind) {
    case Run::Kind::Allocated: return Extent::Stored;
    case Run::Kind::Unallocated: return Extent::Zeros;
    case Run::Kind::Beyond: break;
    }
    length = std::numeric_limits<UINT64>::max();
    return Extent::Beyond;
}

bool BlockMappedReader::StoredInImageFile(INT64 offset, UINT64 length, HANDLE& file, UINT64& position)
{
    // From a sector boundary, where Read takes the same bytes whether or
    // not it drops the offset within a sector.
    if (length == 0 || offset < 0 || offset % static_cast<INT64>(kSector) != 0)
        return false;
    const Run run = mapChecked(offset, false);
    if (run.kind != Run::Kind::Allocated || run.length < length || run.filePosition > imageFileLength ||
        imageFileLength - run.filePosition < length)
        return false;
    file = imageHandle;
    position = run.filePosition;
    return true;
}

void BlockMappedReader::WillRead(INT64 offset, UINT64 length)
{
    // Run by run, as far as the image maps: a run reaches to where the
    // mapping changes, so the walk takes about one step per block.
    UINT64 done = 0;
    while (done < length) {
        INT64 at = 0;
        if (offset < 0 || done > static_cast<UINT64>(INT64_MAX) || __builtin_add_overflow(offset, static_cast<INT64>(done), &at))
            return;
        const Run run = mapChecked(at, false);
        if (run.kind == Run::Kind::Beyond || run.length == 0)
            return;
        const UINT64 piece = std::min(run.length, length - done);
        if (run.kind == Run::Kind::Allocated && run.filePosition < imageFileLength)
            WillReadFileData(imageHandle, run.filePosition, std::min(piece, imageFileLength - run.filePosition));
        done += piece;
    }
}

bool BlockMappedReader::Read(void* buffer, UINT32 length)
{
    if (length == 0)
        return true;
    auto* out = static_cast<BYTE*>(buffer);
    const INT64 start = lastSeekOffset;
    const bool align = DropsSectorOffset();
    INT64 base = start;
    if (align && base >= 0)
        base -= base % static_cast<INT64>(kSector);

    bool ok = true;
    UINT64 done = 0;
    while (done < length) {
        INT64 at = 0;
        INT64 v = 0;
        Run run;
        UINT64 piece = length - done;
        if (!__builtin_add_overflow(base, static_cast<INT64>(done), &at) &&
            !__builtin_add_overflow(at, volumeOffset, &v)) {
            if (v < 0)
                piece = std::min<UINT64>(piece, static_cast<UINT64>(-(v + 1)) + 1);
            else
                run = mapChecked(at, false);
        }
        if (run.kind != Run::Kind::Beyond)
            piece = std::min<UINT64>(piece, run.length);
        switch (run.kind) {
        case Run::Kind::Beyond:
            std::memset(out + done, 0, piece);
            ok = false;
            break;
        case Run::Kind::Unallocated:
            std::memset(out + done, 0, piece);
            break;
        case Run::Kind::Allocated:
            if (!readAllocated(run.filePosition, out + done, piece))
                ok = false;
            break;
        }
        done += piece;
    }

    // Leave the reader at the sector after the last whole sector read, as
    // consecutive reads rely on; the tail does not advance it.
    const INT64 sectors = static_cast<INT64>(length / kSector);
    if (sectors > 0) {
        INT64 next = 0;
        if (!__builtin_add_overflow(start, sectors * static_cast<INT64>(kSector), &next))
            Seek(next, 0);
    }
    return ok;
}
