// Saving the whole virtual disk, as its reader presents it (unallocated
// blocks as zeros), into a flat raw image file: the disk's bytes from
// offset 0 to its size, in order, with nothing added. The scan-mode page
// runs it on its worker thread; bench/raw_save runs the same code.
#pragma once

#include "read_write_interface.h"

#include "platform/win32/cstring.h"
#include "platform/win32/win_types.h"

#include <functional>

// The disk is copied in chunks of this size.
constexpr UINT32 kRawImageChunk = 5u * 1024 * 1024;

// What the save tells its caller as it goes, on the saving thread.
class RawImageSaveObserver {
public:
    virtual ~RawImageSaveObserver() = default;
    // The file exists; its space is reserved and the disk copied next, and
    // the save can be stopped from now on.
    virtual void Begin(UINT64 total) = 0;
    // Asked while the space is reserved and after every chunk; true ends
    // the save there.
    virtual bool StopRequested() = 0;
    // The first `saved` bytes of the disk are in the file.
    virtual void ChunkSaved(UINT64 saved) = 0;
};

// Names the image file: asked for the first name, and again whenever a
// file took the name given before the save could use it (the new name is
// free when given). An empty name gives up.
using RawImageNameChooser = std::function<CString()>;

enum class RawImageSaveEnd {
    NameTaken,   // every name given was taken, or none was given
    NotCreated,  // the file could not be created
    DiskFull,    // the space for the whole image could not be had
    Complete,    // every byte was read and written
    Stopped,     // the observer asked to stop
    ReadFailed,  // a chunk could not be read
    WriteFailed, // a chunk could not be written, or the image not named
};

struct RawImageSaveResult {
    RawImageSaveEnd end = RawImageSaveEnd::NotCreated;
    // Bytes of the disk in the file. After a stop or a failure the file is
    // cut to this size, so a partial image never has the full size.
    UINT64 saved = 0;
    // The system's error of a failed creation, reservation or write.
    DWORD error = 0;
    // The file left behind: the chosen name when complete, that name with
    // ".part" when incomplete, empty when nothing was saved (a file the
    // save created and wrote nothing into is removed).
    CString path;
};

// The file the image is written into until it is complete.
CString PartialImagePath(const CString& path);

// The size of the disk the reader opened: the disk size its Open wrote,
// or, when that is 0, the image file's length in whole sectors.
UINT64 RawDiskImageSize(const readWriteInterface& reader);

// Creates the chosen name plus ".part" as a new file (never over an
// existing one), reserves `total` bytes of real disk space for it, copies
// the disk from the reader (opened, volume offset 0) into it, and gives it
// the chosen name once every byte is in, again never over an existing
// file. Chunks that read as zeros are not written: the reserved file reads
// zeros there already.
RawImageSaveResult SaveRawDiskImage(readWriteInterface& reader, UINT64 total, const RawImageNameChooser& chooseName,
                                    RawImageSaveObserver& observer);
