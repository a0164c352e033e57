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

    UINT64 tableEntriesRead = 0;
    std::vector<UINT64> blockTable;
    INT64 volumeOffset = 0;
    UINT64 unused = 0;
    UINT64 imageFileLength = 0;
    BYTE blockAllocated = 1;
};
