// One record per entry set found in a directory: what the tree, the file
// list and the save read. The records live in Fat64Class::entries, which
// no longer changes once they are linked: the links and the results tree's
// item data point into it.
#pragma once

#include "platform/win32/cstring.h"
#include "platform/win32/win_types.h"

struct ExFatEntry {
    // 0x85, or 0x05 for a deleted set.
    BYTE entryType = 0;
    UINT16 attributes = 0;
    UINT32 created = 0;
    UINT32 modified = 0;
    UINT32 accessed = 0;
    // Kept as read, not used.
    BYTE create10ms = 0;
    BYTE modify10ms = 0;
    BYTE createUtcOffset = 0;
    BYTE modifyUtcOffset = 0;
    BYTE accessUtcOffset = 0;
    // From the stream extension; all 0 when the set has none.
    BYTE streamType = 0;
    BYTE generalFlags = 0;
    BYTE nameLength = 0;
    // How much of the data was written: past it the file reads as zeros
    // (space reserved ahead, by fallocate or a download, holds no data yet).
    UINT64 validDataLength = 0;
    UINT32 firstCluster = 0;
    // A directory the walk's budget cut: listed but not read, or read in
    // part, so what it holds is not all listed.
    bool cut = false;
    // The file's size.
    UINT64 dataLength = 0;
    CString name;
    // Indices in the entries.
    UINT32 parent = 0;
    UINT32 self = 0;
    ExFatEntry* firstChild = nullptr;
    ExFatEntry* nextSibling = nullptr;

    bool IsDeleted() const { return entryType == 0x05; }
    // The size shown and saved: the data length, or the valid data length
    // where a damaged set claims more valid data than data (no written
    // byte is left out).
    UINT64 Size() const { return dataLength > validDataLength ? dataLength : validDataLength; }
};

// A set is a directory when its attributes have the directory bit, with
// any of the others: it is walked, shown and saved as a folder.
inline bool IsExFatDirectory(UINT16 attributes) { return (attributes & 0x10) != 0; }
