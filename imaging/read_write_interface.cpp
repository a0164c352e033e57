#include "read_write_interface.h"

#include <cstdint>

bool readWriteInterface::Read(void* /*buffer*/, UINT32 /*length*/) { return true; }

bool readWriteInterface::Seek(INT64 /*offset*/, UINT32 /*origin*/) { return true; }

readWriteInterface::Extent readWriteInterface::DescribeExtent(INT64 /*offset*/, UINT64& length)
{
    length = UINT64_MAX;
    return Extent::Stored;
}

bool readWriteInterface::Reserved(UINT32 /*value*/) { return true; }
