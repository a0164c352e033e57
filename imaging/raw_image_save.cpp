#include "raw_image_save.h"

#include "app_shared_state.h"

#include "platform/win32/file_api.h"
#include "platform/win32/last_error.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

bool allZero(const BYTE* data, std::size_t length)
{
    return length == 0 || (data[0] == 0 && std::memcmp(data, data + 1, length - 1) == 0);
}

bool setFileSize(HANDLE file, UINT64 size)
{
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

bool writeAt(HANDLE file, UINT64 position, const BYTE* data, DWORD length)
{
    OVERLAPPED at;
    at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD written = 0;
    return WriteFile(file, data, length, &written, &at) && written == length;
}

// Gaps between stored extents below this are reserved with them: a few
// spare blocks cost less than a reservation call per extent.
constexpr UINT64 kBridgedGap = 1u << 20;

// Calls visit(begin, end) for each run of stored bytes in [from, to), in
// order, joining runs less than `bridge` bytes apart. False when part of
// the range lies beyond what the image maps (the runs before it are
// visited).
template <typename Visit>
bool forEachStoredRun(readWriteInterface& reader, UINT64 from, UINT64 to, UINT64 bridge, Visit&& visit)
{
    UINT64 runBegin = 0;
    UINT64 runEnd = 0;
    bool open = false;
    bool mapped = true;
    for (UINT64 at = from; at < to;) {
        UINT64 length = 0;
        const auto extent = reader.DescribeExtent(static_cast<INT64>(at), length);
        if (extent == readWriteInterface::Extent::Beyond) {
            mapped = false;
            break;
        }
        const UINT64 end = length == 0 || length > to - at ? to : at + length;
        if (extent == readWriteInterface::Extent::Stored) {
            if (open && at - runEnd <= bridge) {
                runEnd = end;
            } else {
                if (open)
                    visit(runBegin, runEnd);
                runBegin = at;
                runEnd = end;
                open = true;
            }
        }
        at = end;
    }
    if (open)
        visit(runBegin, runEnd);
    return mapped;
}

// Reserves the blocks of everything the image stores and gives the file
// its size; what the image does not store stays a hole, which reads as
// zeros and needs no space. Only a volume without the space stops the
// save: a file system that cannot reserve still gets the file.
bool reserve(readWriteInterface& reader, HANDLE file, UINT64 total, DWORD& error)
{
    bool full = false;
    forEachStoredRun(reader, 0, total, kBridgedGap, [&](UINT64 begin, UINT64 end) {
        if (!full && !ReserveFileSpace(file, begin, end - begin) && GetLastError() == ERROR_DISK_FULL)
            full = true;
    });
    if (full || (!setFileSize(file, total) && GetLastError() == ERROR_DISK_FULL)) {
        error = ERROR_DISK_FULL;
        setFileSize(file, 0);
        return false;
    }
    return true;
}

// Copies the chunk at `position` from the reader into the file: only what
// the image stores is read and only what is not zero is written (into the
// reserved blocks).
RawImageSaveEnd copyChunk(readWriteInterface& reader, HANDLE file, UINT64 position, UINT32 length, BYTE* buffer,
                          DWORD& error)
{
    const UINT64 end = position + length;
    bool stored = false;
    const bool mapped = forEachStoredRun(reader, position, end, 0, [&](UINT64, UINT64) { stored = true; });
    if (mapped && !stored)
        return RawImageSaveEnd::Complete;  // zeros only: the file reads zeros there
    if (!reader.Read(buffer, length))
        return RawImageSaveEnd::ReadFailed;
    bool written = true;
    forEachStoredRun(reader, position, end, 0, [&](UINT64 begin, UINT64 runEnd) {
        const BYTE* data = buffer + (begin - position);
        const auto bytes = static_cast<DWORD>(runEnd - begin);
        if (written && !allZero(data, bytes) && !writeAt(file, begin, data, bytes)) {
            error = GetLastError();
            written = false;
        }
    });
    return written ? RawImageSaveEnd::Complete : RawImageSaveEnd::WriteFailed;
}

struct FreeDeleter {
    void operator()(BYTE* memory) const { std::free(memory); }
};

} // namespace

UINT64 RawDiskImageSize(const readWriteInterface& reader)
{
    const UINT64 sectors = AppState().g_diskSectorCount;
    return sectors != 0 ? sectors * 512 : reader.imageFileLength / 512 * 512;
}

RawImageSaveResult SaveRawDiskImage(readWriteInterface& reader, UINT64 total, const CString& path,
                                    RawImageSaveObserver& observer)
{
    RawImageSaveResult result;
    if (total > static_cast<UINT64>(INT64_MAX)) {
        result.end = RawImageSaveEnd::DiskFull;
        result.error = ERROR_DISK_FULL;
        return result;
    }
    HANDLE file = CreateFileW(path.GetString(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        result.error = GetLastError();
        result.end = result.error == ERROR_FILE_EXISTS ? RawImageSaveEnd::NameTaken : RawImageSaveEnd::NotCreated;
        return result;
    }
    if (!reserve(reader, file, total, result.error)) {
        CloseHandle(file);
        result.end = RawImageSaveEnd::DiskFull;
        return result;
    }

    observer.Begin(total);
    // One chunk buffer, page-aligned: the kernel copies into it fastest.
    std::unique_ptr<BYTE, FreeDeleter> memory(static_cast<BYTE*>(std::aligned_alloc(4096, kRawImageChunk)));
    BYTE* const buffer = memory.get();
    result.end = buffer != nullptr ? RawImageSaveEnd::Complete : RawImageSaveEnd::ReadFailed;
    reader.Seek(0, 0);
    UINT64 position = 0;
    while (buffer != nullptr && position < total) {
        const auto length = static_cast<UINT32>(total - position < kRawImageChunk ? total - position : kRawImageChunk);
        const RawImageSaveEnd chunk = copyChunk(reader, file, position, length, buffer, result.error);
        if (chunk != RawImageSaveEnd::Complete) {
            result.end = chunk;
            break;
        }
        position += length;
        if (observer.StopRequested()) {
            result.end = position < total ? RawImageSaveEnd::Stopped : RawImageSaveEnd::Complete;
            break;
        }
        observer.ChunkSaved(position);
        reader.Seek(static_cast<INT64>(position), 0);
    }
    result.saved = position;

    if (result.end == RawImageSaveEnd::Complete) {
        // The size was set when the space was reserved, unless the file
        // system refused it then; the zeros at the end were not written.
        LARGE_INTEGER size;
        size.QuadPart = 0;
        if ((!GetFileSizeEx(file, &size) || static_cast<UINT64>(size.QuadPart) != total) && !setFileSize(file, total)) {
            result.error = GetLastError();
            result.end = RawImageSaveEnd::WriteFailed;
            result.saved = 0;
        }
    }
    if (result.end != RawImageSaveEnd::Complete)
        setFileSize(file, result.saved);
    CloseHandle(file);
    return result;
}
