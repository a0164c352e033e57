// One entry per MFT record: what the tree, the file list and the save read.
#pragma once

#include "platform/win32/cstring.h"
#include "platform/win32/win_types.h"

#include <array>

// The small fields lie together and the wide ones after them, so an entry
// takes little padding: a volume of a million files keeps a million of them.
struct NtfsEntry {
    // The record's first four bytes ("FILE" for a valid record).
    std::array<char, 4> sig{};
    // Record header flags; bit 0 clear: a deleted file.
    UINT16 recordFlags = 0;
    // 'D' for a directory, 0 otherwise.
    char kind = 0;
    // 1 when the entry hangs under ORPHAN_ENTRY.
    BYTE orphan = 0;
    // Byte offset of the record in the volume.
    UINT64 recordPos = 0;
    // The file name; empty when the record has no $FILE_NAME.
    CString name;
    // Parent directory's record number (sign-extended from bit 47).
    INT64 parent = 0;
    // Allocated size from $FILE_NAME.
    UINT64 allocSize = 0;
    // The entry's own index in `entries`.
    INT64 self = 0;
    // Indices of the first child and the next sibling; 0 or negative: none.
    INT64 firstChild = 0;
    INT64 nextSibling = 0;

    // Not shown to the pages (the flags side by side, so that an entry
    // per record takes less room). The record number the record gives
    // itself (at offset 44), when it has one; whether it is an extension
    // record and of which base record; whether a $FILE_NAME named the
    // entry; the last child, so appending a child costs no walk.
    bool hasRecordNumber = false;
    bool extension = false;
    bool named = false;
    // The size the file list shows, taken while the record was parsed when
    // its data (or the lack of it) is in the base record; otherwise read
    // when asked.
    bool dataSizeKnown = false;
    UINT64 recordNumber = 0;
    UINT64 baseRecord = 0;
    INT64 lastChild = 0;
    UINT64 dataSize = 0;

    bool HasFileSignature() const { return sig[0] == 'F' && sig[1] == 'I' && sig[2] == 'L' && sig[3] == 'E'; }
    bool IsDeleted() const { return (recordFlags & 1) == 0; }
};
