// The abstract image reader: maps byte offsets of the virtual disk (plus a
// per-reader volume offset) to the image file.
#pragma once

#include "platform/win32/cstring.h"
#include "platform/win32/win_types.h"

#include <vector>

class readWriteInterface {
public:
    readWriteInterface() = default;
    readWriteInterface(const readWriteInterface&) = delete;
    readWriteInterface& operator=(const readWriteInterface&) = delete;
    virtual ~readWriteInterface() = default;

    virtual bool Open(const CString& path) = 0;
    virtual bool Read(void* buffer, UINT32 length);
    virtual bool Seek(INT64 offset, UINT32 origin);
    virtual bool Reserved(UINT32 value);

    // Where the disk's bytes from `offset` (plus the volume offset) come
    // from, for the `length` bytes returned: the image file, zeros the
    // image does not store, or nothing (past what the image maps, where a
    // Read fails). The base knows no more than that all is stored.
    enum class Extent { Stored, Zeros, Beyond };
    virtual Extent DescribeExtent(INT64 offset, UINT64& length);

    // When the `length` bytes from `offset` (plus the volume offset) are
    // kept as they are in one stretch of the image file, inside its length:
    // that file and where they start in it, so they can be copied from
    // there. The base knows of no such stretch.
    virtual bool StoredInImageFile(INT64 offset, UINT64 length, HANDLE& file, UINT64& position);

    // Tells the system that the disk's `length` bytes from `offset` (plus
    // the volume offset) will soon be read, so what the image file keeps
    // of them can be on its way before they are asked for. A hint only:
    // the base gives none.
    virtual void WillRead(INT64 /*offset*/, UINT64 /*length*/) {}

    // Where the stretch that begins at `offset` ends, at most at `limit`:
    // its bytes are all stored by the image, or all not (zeros it does not
    // keep, or past what it maps); `stored` says which. Costs one look per
    // block of the stretch, so a walk can pass over what a header claims
    // but the image does not hold.
    UINT64 StretchEnd(UINT64 offset, UINT64 limit, bool& stored);
    // The first offset from `offset` on (at most `limit`) that is not
    // zeros the image leaves unstored: `offset` itself when it is stored or
    // past what the image maps (where reading fails). Walks that look for
    // structures pass over such zeros, where none can be.
    UINT64 SkipUnstored(UINT64 offset, UINT64 limit);

    UINT64 tableEntriesRead = 0;
    std::vector<UINT64> blockTable;
    INT64 volumeOffset = 0;
    UINT64 unused = 0;
    UINT64 imageFileLength = 0;
    BYTE blockAllocated = 1;
};
