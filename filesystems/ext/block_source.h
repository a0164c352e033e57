// Where the extent tree and block map walks read their blocks from: the
// volume, or bytes in memory in a test.
#pragma once

#include "platform/win32/win_types.h"

class ExtBlockSource {
public:
    virtual ~ExtBlockSource() = default;
    virtual UINT32 BlockBytes() const = 0;
    // Blocks at or past this number are not on the volume.
    virtual UINT64 BlockCount() const = 0;
    // Fills `out` with `count` blocks from `block` on; false (and zeros in
    // its place) where a block could not be read.
    virtual bool ReadBlocks(UINT64 block, UINT64 count, BYTE* out) = 0;
};
