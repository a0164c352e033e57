// One recorded directory slot of a FAT16 or FAT32 volume, with its long
// or short name and its place in the tree.
#pragma once

#include "platform/win32/cstring.h"
#include "platform/win32/win_types.h"

struct FatEntry {
    BYTE attr = 0;
    // Kept as recorded; no time shown or set uses it.
    BYTE createTenths = 0;
    UINT16 createTime = 0;
    UINT16 createDate = 0;
    UINT16 accessDate = 0;
    UINT16 clusterHigh = 0;
    UINT16 writeTime = 0;
    UINT16 writeDate = 0;
    UINT16 clusterLow = 0;
    UINT32 size = 0;
    BYTE deleted = 0;
    // A directory not listed whole: the walk's budget left it unread or
    // read in part, or (a live one) its end could not be found, its chain
    // broken or its first cluster no directory; what it holds is listed as
    // far as it was read.
    bool cut = false;
    // The name is a long name, kept as stored (blanks at either end are
    // part of it); otherwise it is put together from the 8.3 short name.
    bool longName = false;
    CString name;
    // Indices into the parser's entry list.
    UINT32 parent = 0;
    UINT32 self = 0;
    // Pointers into the same list; null when none.
    FatEntry* firstChild = nullptr;
    FatEntry* nextSibling = nullptr;

    UINT32 FirstCluster() const { return UINT32{clusterHigh} << 16 | clusterLow; }
};
