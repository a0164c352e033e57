#include "read_write_interface.h"

bool readWriteInterface::Read(void* /*buffer*/, UINT32 /*length*/) { return true; }

bool readWriteInterface::Seek(INT64 /*offset*/, UINT32 /*origin*/) { return true; }

bool readWriteInterface::Reserved(UINT32 /*value*/) { return true; }
