// The part every concrete image reader shares: the image file, the
// position of the last Seek, and the sector read. A reader describes its
// format by mapping a virtual byte position to a run of the image file
// (or to zeros); Read then moves whole runs with one positional read each
// while keeping the sector-by-sector results of the reader contract.
#pragma once

#include "read_write_interface.h"

#include "platform/win32/cfile.h"

class BlockMappedReader : public readWriteInterface {
public:
    ~BlockMappedReader() override;

    bool Read(void* buffer, UINT32 length) override;
    bool Seek(INT64 offset, UINT32 origin) override;
    Extent DescribeExtent(INT64 offset, UINT64& length) override;
    bool StoredInImageFile(INT64 offset, UINT64 length, HANDLE& file, UINT64& position) override;
    void WillRead(INT64 offset, UINT64 length) override;

    HANDLE imageHandle = nullptr;
    INT64 lastSeekOffset = 0;
    CFile imageFile;

protected:
    struct Run {
        enum class Kind { Beyond, Allocated, Unallocated };
        Kind kind = Kind::Beyond;
        // File position of the first byte (Allocated only).
        UINT64 filePosition = 0;
        // Bytes from the mapped position to where the mapping changes.
        UINT64 length = 0;
    };

    // Maps the virtual byte position v (volume offset already added, not
    // negative). A run of length 0 is taken as reaching to the end.
    virtual Run MapPosition(UINT64 v) = 0;

    // The VHDX, VHD and sparse VMDK readers position at the start of the
    // sector that holds an offset; the VDI reader keeps the byte offset.
    virtual bool DropsSectorOffset() const { return true; }

    // Opens the image read-only (the reader never writes to it), closing any
    // image opened before and clearing the tables. Sets imageFileLength.
    bool OpenImageFile(const CString& path);
    // The virtual disk's size as the image's header states it, in sectors:
    // nothing at or past it is mapped, however far the block tables reach.
    // 0 (a header that states no size) leaves the tables as the only end.
    void SetDiskSectors(UINT64 sectors);
    void CloseImageFile();

    // Reads up to length bytes at a file position; returns the bytes read,
    // the rest of the buffer zero-filled. False only when the system failed.
    bool ReadImageAt(UINT64 position, void* buffer, std::size_t length, std::size_t* got = nullptr);

private:
    Run mapChecked(INT64 offset, bool alignToSector);

    // Bytes of the virtual disk; 0 when the header states no size.
    UINT64 m_diskBytes = 0;
    bool readAllocated(UINT64 position, BYTE* out, std::size_t length);
};
