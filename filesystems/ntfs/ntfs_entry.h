// One entry per MFT record: what the tree, the file list and the save read.
#pragma once

#include "platform/win32/cstring.h"
#include "platform/win32/win_types.h"

#include <array>
#include <cstdint>

// A volume of a million files keeps a million entries, so each takes only
// what its on-disk values need: record references are 48 bits on disk and
// share their eight bytes with the small fields, and the links are indices
// in 32 bits (a parse keeps at most kMostEntries entries).
struct NtfsEntry {
    // At most this many entries, ORPHAN_ENTRY included, so that every
    // index fits the links.
    static constexpr std::size_t kMostEntries = INT32_MAX;

    // The record's first four bytes ("FILE" for a valid record).
    std::array<char, 4> sig{};
    // The record number the record gives itself (at offset 44, 32 bits on
    // disk), when it has one.
    UINT32 recordNumber = 0;
    // Byte offset of the record in the volume.
    UINT64 recordPos = 0;
    // The file name; empty when the record has no $FILE_NAME.
    CString name;
    // Parent directory's record number (sign-extended from bit 47).
    INT64 parent : 48 = 0;
    // 'D' for a directory, 0 otherwise.
    char kind = 0;
    // 1 when the entry hangs under ORPHAN_ENTRY.
    BYTE orphan : 1 = 0;
    // Not shown to the pages: whether the record gives its own number;
    // whether it is an extension record (of baseRecord); whether a
    // $FILE_NAME named the entry; whether dataSize holds the size the file
    // list shows, taken while the record was parsed (otherwise it is read
    // when asked).
    bool hasRecordNumber : 1 = false;
    bool extension : 1 = false;
    bool named : 1 = false;
    bool dataSizeKnown : 1 = false;
    // The base record of an extension record (48 bits on disk).
    UINT64 baseRecord : 48 = 0;
    // Record header flags; bit 0 clear: a deleted file.
    UINT16 recordFlags = 0;
    // Allocated size from $FILE_NAME.
    UINT64 allocSize = 0;
    UINT64 dataSize = 0;
    // The entry's own index in `entries`.
    INT32 self = 0;
    // Indices of the first child and the next sibling; 0 or negative: none.
    INT32 firstChild = 0;
    INT32 nextSibling = 0;
    // The last child, so appending a child costs no walk.
    INT32 lastChild = 0;

    bool HasFileSignature() const { return sig[0] == 'F' && sig[1] == 'I' && sig[2] == 'L' && sig[3] == 'E'; }
    bool IsDeleted() const { return (recordFlags & 1) == 0; }
};

static_assert(sizeof(NtfsEntry) == 96, "an entry keeps its packed layout");
