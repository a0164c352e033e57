// One named inode as the results page sees it: the value kept in the
// parser's inode map, which a tree item's data points to.
#pragma once

#include "name_arena.h"

#include "platform/win32/win_types.h"

// A volume of a million files keeps a million of these: 28 bytes each,
// widest fields first. Where the inode lies is not kept: its number gives
// its group, and the group's descriptor its table.
struct InodeRecord {
    // The name from the directory entry that listed it (bytes as stored,
    // NUL-terminated), as the parser's name arena refers to it (see
    // ext2Class::NameOf); kNoName while unnamed.
    NameArena::Ref name = NameArena::kNoName;
    UINT32 sizeLow = 0;
    UINT32 sizeHigh = 0;
    // Inode number - 1: the record's key in the inode map, except for a
    // file's further names (see InodeMap).
    UINT32 inode = 0;
    // Keys in the inode map; below 1: none.
    INT32 firstChild = -1;
    // The inode's mode as listed (see ListedMode), or 0x4000 / 0x8000 when
    // the listing entry's file type says directory / regular file.
    UINT16 mode = 0;
    // It came from an inode table read; a placeholder, made for an inode
    // no table read gave, has none.
    bool fromTable = false;

    UINT64 Size() const { return sizeLow | static_cast<UINT64>(sizeHigh) << 32; }
    bool HasInode() const { return fromTable; }

    // Key of the directory that lists it, -1 until a directory does: what
    // the directory walk sets. Linking the records into their folders'
    // chains turns it into the key of the next record in the chain (below
    // 1: none); a record's folder is not asked again once it is linked, so
    // the two share one field.
    INT32 Parent() const { return m_link; }
    void SetParent(INT32 key) { m_link = key; }
    INT32 NextSibling() const { return m_link; }
    void SetNextSibling(INT32 key) { m_link = key; }

private:
    INT32 m_link = -1;
};

static_assert(sizeof(InodeRecord) == 28, "an inode record takes 28 bytes");

// The results page's tests of a record's mode.
constexpr UINT16 kInodeRecordFolderBit = 0x4000;
constexpr UINT16 kInodeRecordFileBit = 0x8000;
