// One named inode as the results page sees it: the value kept in the
// parser's inode map, which a tree item's data points to.
#pragma once

#include "platform/win32/win_types.h"

// The fields lie widest first, so a record takes little padding: a volume of
// a million files keeps a million of them.
struct InodeRecord {
    // The name from the directory entry that listed it (bytes as stored,
    // NUL-terminated); null while unnamed.
    const char* name = nullptr;
    // Where the inode lies: its table's first block and its place there.
    // Block 0 never holds an inode table: a record whose inode could not be
    // read (a placeholder) has 0 here.
    UINT64 inodeTableBlock = 0;
    UINT32 indexInTable = 0;
    // Inode number - 1: the record's key in the inode map, except for a
    // file's further names (see InodeMap).
    UINT32 inode = 0;
    // Key of the directory that lists it; -1 until a directory does.
    INT32 parent = -1;
    UINT32 sizeLow = 0;
    UINT32 sizeHigh = 0;
    // Keys in the inode map; below 1: none.
    INT32 firstChild = -1;
    INT32 nextSibling = -1;
    // The inode's mode as listed (see ListedMode), or 0x4000 / 0x8000 when
    // the listing entry's file type says directory / regular file.
    UINT16 mode = 0;

    UINT64 Size() const { return sizeLow | static_cast<UINT64>(sizeHigh) << 32; }
    bool HasInode() const { return inodeTableBlock != 0; }
};

// The results page's tests of a record's mode.
constexpr UINT16 kInodeRecordFolderBit = 0x4000;
constexpr UINT16 kInodeRecordFileBit = 0x8000;
