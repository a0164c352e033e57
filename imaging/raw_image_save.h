// Saving the whole virtual disk, as its reader presents it (unallocated
// blocks as zeros), into a flat raw image file: the disk's bytes from
// offset 0 to its size, in order, with nothing added. The scan-mode page
// runs it on its worker thread; bench/raw_save runs the same code.
#pragma once

#include "read_write_interface.h"

#include "platform/win32/cstring.h"
#include "platform/win32/win_types.h"

// The disk is copied in chunks of this size.
constexpr UINT32 kRawImageChunk = 5u * 1024 * 1024;

// What the save tells its caller as it goes, on the saving thread.
class RawImageSaveObserver {
public:
    virtual ~RawImageSaveObserver() = default;
    // The file exists and holds the space of the whole image; copying starts.
    virtual void Begin(UINT64 total) = 0;
    // Asked after every chunk; true ends the save there.
    virtual bool StopRequested() = 0;
    // The first `saved` bytes of the disk are in the file.
    virtual void ChunkSaved(UINT64 saved) = 0;
};

enum class RawImageSaveEnd {
    NameTaken,   // a file of that name exists; it was not touched
    NotCreated,  // the file could not be created
    DiskFull,    // the space for the whole image could not be had; the file is left empty
    Complete,    // every byte was read and written
    Stopped,     // the observer asked to stop
    ReadFailed,  // a chunk could not be read
    WriteFailed, // a chunk could not be written
};

struct RawImageSaveResult {
    RawImageSaveEnd end = RawImageSaveEnd::NotCreated;
    // Bytes of the disk in the file. After a stop or a failure the file is
    // cut to this size, so a partial image never has the full size.
    UINT64 saved = 0;
    // The system's error of a failed creation, reservation or write.
    DWORD error = 0;
};

// The size of the disk the reader opened: the disk size its Open wrote,
// or, when that is 0, the image file's length in whole sectors.
UINT64 RawDiskImageSize(const readWriteInterface& reader);

// Creates `path` as a new file (never over an existing one), reserves
// `total` bytes of real disk space for it, and copies the disk from the
// reader (opened, volume offset 0) into it. Chunks that read as zeros are
// not written: the reserved file reads zeros there already.
RawImageSaveResult SaveRawDiskImage(readWriteInterface& reader, UINT64 total, const CString& path,
                                    RawImageSaveObserver& observer);
