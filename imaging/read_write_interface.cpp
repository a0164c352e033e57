#include "read_write_interface.h"

#include <cstdint>
#include <cstring>

// Reads as zeros: a reader that keeps this never hands out what a buffer
// held before.
bool readWriteInterface::Read(void* buffer, UINT32 length)
{
    if (buffer != nullptr && length != 0)
        std::memset(buffer, 0, length);
    return true;
}

bool readWriteInterface::Seek(INT64 /*offset*/, UINT32 /*origin*/) { return true; }

readWriteInterface::Extent readWriteInterface::DescribeExtent(INT64 /*offset*/, UINT64& length)
{
    length = UINT64_MAX;
    return Extent::Stored;
}

bool readWriteInterface::StoredInImageFile(INT64 /*offset*/, UINT64 /*length*/, HANDLE& /*file*/, UINT64& /*position*/)
{
    return false;
}

UINT64 readWriteInterface::StretchEnd(UINT64 offset, UINT64 limit, bool& stored)
{
    stored = false;
    UINT64 at = offset;
    bool first = true;
    while (at < limit) {
        UINT64 length = 0;
        const Extent extent = at <= static_cast<UINT64>(INT64_MAX) ? DescribeExtent(static_cast<INT64>(at), length)
                                                                   : Extent::Beyond;
        const bool here = extent == Extent::Stored;
        if (first)
            stored = here;
        else if (here != stored)
            break;
        first = false;
        // Past what the image maps nothing is stored, to any limit.
        if (extent == Extent::Beyond || length == 0 || length >= limit - at)
            return limit;
        at += length;
    }
    return at;
}

UINT64 readWriteInterface::SkipUnstored(UINT64 offset, UINT64 limit)
{
    UINT64 at = offset;
    while (at < limit && at <= static_cast<UINT64>(INT64_MAX)) {
        UINT64 length = 0;
        if (DescribeExtent(static_cast<INT64>(at), length) != Extent::Zeros)
            return at;
        if (length == 0 || length >= limit - at)
            return limit;
        at += length;
    }
    return at;
}

bool readWriteInterface::Reserved(UINT32 /*value*/) { return true; }
