// Big-endian fields of bytes already held to their buffer, read without a
// check of their own: the hot record decodes check a record's extent once.
#pragma once

#include "platform/win32/win_types.h"

inline UINT16 LoadBe16(const BYTE* at) { return static_cast<UINT16>((at[0] << 8) | at[1]); }

inline UINT32 LoadBe32(const BYTE* at)
{
    return (UINT32{at[0]} << 24) | (UINT32{at[1]} << 16) | (UINT32{at[2]} << 8) | UINT32{at[3]};
}

inline UINT64 LoadBe64(const BYTE* at) { return (UINT64{LoadBe32(at)} << 32) | LoadBe32(at + 4); }
