#include "raw_image_save.h"

#include "app_shared_state.h"

#include "platform/win32/file_api.h"
#include "platform/win32/last_error.h"

#include <cstdint>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>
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
// A walk over the block tables asks whether to stop this often.
constexpr UINT64 kExtentsPerStopCheck = 4096;

enum class StoredWalk { Done, Beyond, Stopped };

// Calls visit(begin, end) for each run of stored bytes in [from, to), in
// order, joining runs less than `bridge` bytes apart: one look per block of
// the image's tables, never per byte the disk claims. Beyond: part of the
// range lies beyond what the image maps (the runs before it are visited).
// Stopped: `stop()`, asked every so many blocks and before each visit,
// said so.
template <typename Visit, typename Stop>
StoredWalk forEachStoredRun(readWriteInterface& reader, UINT64 from, UINT64 to, UINT64 bridge, Visit&& visit,
                            Stop&& stop)
{
    UINT64 runBegin = 0;
    UINT64 runEnd = 0;
    bool open = false;
    StoredWalk walk = StoredWalk::Done;
    UINT64 steps = 0;
    for (UINT64 at = from; at < to;) {
        if (++steps % kExtentsPerStopCheck == 0 && stop()) {
            walk = StoredWalk::Stopped;
            break;
        }
        UINT64 length = 0;
        const auto extent = reader.DescribeExtent(static_cast<INT64>(at), length);
        if (extent == readWriteInterface::Extent::Beyond) {
            walk = StoredWalk::Beyond;
            break;
        }
        const UINT64 end = length == 0 || length > to - at ? to : at + length;
        if (extent == readWriteInterface::Extent::Stored) {
            if (open && at - runEnd <= bridge) {
                runEnd = end;
            } else {
                if (open) {
                    if (stop())
                        return StoredWalk::Stopped;
                    visit(runBegin, runEnd);
                }
                runBegin = at;
                runEnd = end;
                open = true;
            }
        }
        at = end;
    }
    if (open && walk != StoredWalk::Stopped) {
        if (stop())
            return StoredWalk::Stopped;
        visit(runBegin, runEnd);
    }
    return walk;
}

bool neverStop() { return false; }

// Where the zeros the image leaves unstored from `from` end, at most at
// `to`, after a look at no more than so many extents of its tables: a
// walk over what a header claims takes steps of the tables, and the
// saving thread is asked about Stop between them.
UINT64 unstoredEnd(readWriteInterface& reader, UINT64 from, UINT64 to)
{
    UINT64 at = from;
    for (UINT64 steps = 0; at < to && steps < kExtentsPerStopCheck; ++steps) {
        UINT64 length = 0;
        if (reader.DescribeExtent(static_cast<INT64>(at), length) != readWriteInterface::Extent::Zeros)
            break;
        if (length == 0 || length >= to - at)
            return to;
        at += length;
    }
    return at;
}

enum class Reservation { Reserved, DiskFull, Stopped };

// Gives the file its size, then reserves the blocks of everything the
// image stores; what the image does not store stays a hole, which reads as
// zeros and needs no space. Only a volume without the space stops the
// save: a file system that cannot reserve still gets the file. The size
// comes first, so a size no file can have is refused at once.
Reservation reserve(readWriteInterface& reader, HANDLE file, UINT64 total, RawImageSaveObserver& observer,
                    DWORD& error)
{
    if (!setFileSize(file, total) && GetLastError() == ERROR_DISK_FULL) {
        error = ERROR_DISK_FULL;
        return Reservation::DiskFull;
    }
    bool full = false;
    const StoredWalk walk = forEachStoredRun(
        reader, 0, total, kBridgedGap,
        [&](UINT64 begin, UINT64 end) {
            if (!full && !ReserveFileSpace(file, begin, end - begin) && GetLastError() == ERROR_DISK_FULL)
                full = true;
        },
        [&] { return full || observer.StopRequested(); });
    if (full) {
        error = ERROR_DISK_FULL;
        return Reservation::DiskFull;
    }
    return walk == StoredWalk::Stopped ? Reservation::Stopped : Reservation::Reserved;
}

struct FreeDeleter {
    void operator()(BYTE* memory) const { std::free(memory); }
};

// Reads the disk chunk by chunk on a thread of its own, a few chunks
// ahead of the writing, so reading the image and writing the raw image
// overlap. Only this thread uses the reader while it runs.
class ReadAhead {
public:
    struct Chunk {
        UINT64 position = 0;
        // Beyond one buffer only where all of it is zeros the image does
        // not store.
        UINT64 length = 0;
        bool read = false;
        // The runs the image stores; none when the chunk is zeros only.
        std::vector<std::pair<UINT64, UINT64>> stored;
        BYTE* data = nullptr;
    };

    ReadAhead(readWriteInterface& reader, UINT64 total) : m_reader(reader), m_total(total) {}
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    ~ReadAhead() { stop(); }

    // False when the buffers or the thread cannot be had.
    bool start()
    {
        for (auto& chunk : m_chunks) {
            chunk.memory.reset(static_cast<BYTE*>(std::aligned_alloc(4096, kRawImageChunk)));
            if (!chunk.memory)
                return false;
            chunk.data = chunk.memory.get();
        }
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

    // The next chunk in disk order, or null when there is none; valid until done().
    const Chunk* next()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait(guard, [&] { return m_taken < m_made || m_finished; });
        return m_taken < m_made ? &m_chunks[m_taken % kChunks] : nullptr;
    }
    void done()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_taken;
        m_changed.notify_all();
    }
    void stop()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stopping = true;
            m_changed.notify_all();
        }
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    static constexpr std::size_t kChunks = 3;
    struct Slot : Chunk {
        std::unique_ptr<BYTE, FreeDeleter> memory;
    };

    void run()
    {
        m_reader.Seek(0, 0);
        for (UINT64 position = 0, index = 0; position < m_total; ++index) {
            {
                std::unique_lock<std::mutex> guard(m_lock);
                m_changed.wait(guard, [&] { return m_made - m_taken < kChunks || m_stopping; });
                if (m_stopping)
                    break;
            }
            Slot& chunk = m_chunks[index % kChunks];
            chunk.position = position;
            chunk.length = m_total - position < kRawImageChunk ? m_total - position : kRawImageChunk;
            chunk.stored.clear();
            // Whole chunks the image does not store are passed over as
            // one, up to a chunk boundary (or the end), so the chunks after
            // them fall where they would have; they need no reading, as
            // the raw image reads zeros there.
            const UINT64 zeros = unstoredEnd(m_reader, position, m_total);
            if (zeros - position >= chunk.length) {
                chunk.length = zeros == m_total ? zeros - position : zeros / kRawImageChunk * kRawImageChunk - position;
                chunk.read = true;
            } else {
                const bool mapped =
                    forEachStoredRun(
                        m_reader, position, position + chunk.length, 0,
                        [&](UINT64 begin, UINT64 end) { chunk.stored.emplace_back(begin, end); }, neverStop) ==
                    StoredWalk::Done;
                chunk.read = (mapped && chunk.stored.empty()) ||
                             m_reader.Read(chunk.data, static_cast<UINT32>(chunk.length));
            }
            position += chunk.length;
            m_reader.Seek(static_cast<INT64>(position), 0);
            std::lock_guard<std::mutex> guard(m_lock);
            ++m_made;
            m_changed.notify_all();
            if (!chunk.read)
                break;
        }
        std::lock_guard<std::mutex> guard(m_lock);
        m_finished = true;
        m_changed.notify_all();
    }

    readWriteInterface& m_reader;
    const UINT64 m_total;
    Slot m_chunks[kChunks];
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::size_t m_made = 0;
    std::size_t m_taken = 0;
    bool m_finished = false;
    bool m_stopping = false;
};

// Writes what the chunk's stored runs hold that is not zero, into the
// reserved blocks.
bool writeChunk(HANDLE file, const ReadAhead::Chunk& chunk, DWORD& error)
{
    for (const auto& [begin, end] : chunk.stored) {
        const BYTE* data = chunk.data + (begin - chunk.position);
        const auto bytes = static_cast<DWORD>(end - begin);
        if (!allZero(data, bytes) && !writeAt(file, begin, data, bytes)) {
            error = GetLastError();
            return false;
        }
    }
    return true;
}

} // namespace

CString PartialImagePath(const CString& path) { return path + L".part"; }

UINT64 RawDiskImageSize(const readWriteInterface& reader)
{
    const UINT64 sectors = AppState().g_diskSectorCount;
    return sectors != 0 ? sectors * 512 : reader.imageFileLength / 512 * 512;
}

namespace {

// New names tried when files of the chosen ones appear meanwhile.
constexpr int kNameAttempts = 100;

// Creates the ".part" file of a name the chooser gives, as a new file.
HANDLE createPartialFile(const RawImageNameChooser& chooseName, CString& name, RawImageSaveResult& result)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name = chooseName();
        if (name.IsEmpty())
            break;
        HANDLE file = CreateFileW(PartialImagePath(name).GetString(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return file;
        result.error = GetLastError();
        if (result.error != ERROR_FILE_EXISTS) {
            result.end = RawImageSaveEnd::NotCreated;
            return INVALID_HANDLE_VALUE;
        }
    }
    result.end = RawImageSaveEnd::NameTaken;
    return INVALID_HANDLE_VALUE;
}

// Gives the complete image its name, or the next one the chooser gives
// while a file takes each first. False when no name could be given.
bool nameCompleteImage(const RawImageNameChooser& chooseName, CString& name, DWORD& error)
{
    const CString partial = PartialImagePath(name);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        if (MoveFileW(partial.GetString(), name.GetString()))
            return true;
        error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS)
            return false;
        name = chooseName();
        if (name.IsEmpty())
            return false;
    }
    return false;
}

} // namespace

RawImageSaveResult SaveRawDiskImage(readWriteInterface& reader, UINT64 total, const RawImageNameChooser& chooseName,
                                    RawImageSaveObserver& observer)
{
    RawImageSaveResult result;
    if (total > static_cast<UINT64>(INT64_MAX)) {
        result.end = RawImageSaveEnd::DiskFull;
        result.error = ERROR_DISK_FULL;
        return result;
    }
    CString name;
    HANDLE file = createPartialFile(chooseName, name, result);
    if (file == INVALID_HANDLE_VALUE)
        return result;
    const CString partial = PartialImagePath(name);

    observer.Begin(total);
    UINT64 position = 0;
    switch (reserve(reader, file, total, observer, result.error)) {
    case Reservation::DiskFull: result.end = RawImageSaveEnd::DiskFull; break;
    case Reservation::Stopped: result.end = RawImageSaveEnd::Stopped; break;
    case Reservation::Reserved: result.end = RawImageSaveEnd::Complete; break;
    }
    if (result.end == RawImageSaveEnd::Complete) {
        ReadAhead readAhead(reader, total);
        if (!readAhead.start())
            result.end = RawImageSaveEnd::ReadFailed;
        while (result.end == RawImageSaveEnd::Complete) {
            const ReadAhead::Chunk* chunk = readAhead.next();
            if (chunk == nullptr)
                break;
            if (!chunk->read) {
                result.end = RawImageSaveEnd::ReadFailed;
                break;
            }
            if (!writeChunk(file, *chunk, result.error)) {
                result.end = RawImageSaveEnd::WriteFailed;
                break;
            }
            position = chunk->position + chunk->length;
            readAhead.done();
            if (observer.StopRequested()) {
                if (position < total)
                    result.end = RawImageSaveEnd::Stopped;
                break;
            }
            observer.ChunkSaved(position);
        }
        readAhead.stop();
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

    if (result.end == RawImageSaveEnd::Complete) {
        // Only a whole image takes the name; a name taken meanwhile moves
        // it to the next one.
        if (nameCompleteImage(chooseName, name, result.error)) {
            result.path = name;
            return result;
        }
        result.end = RawImageSaveEnd::WriteFailed;
    }
    // A stopped or failed save keeps its part under the ".part" name; one
    // that saved nothing leaves nothing behind.
    if (result.saved == 0) {
        DeleteFileW(partial.GetString());
        return result;
    }
    result.path = partial;
    return result;
}
