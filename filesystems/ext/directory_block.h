// The entries of one directory block (or of the part of an inode that
// holds an inline directory): inode number (32-bit), record length
// (16-bit), name length, then the name. With file types in entries the
// name length is 8-bit and a file type byte follows it; without, the name
// length is 16-bit.
#pragma once

#include "imaging/byte_view.h"
#include "platform/win32/win_types.h"

#include <cstddef>

namespace ext_directory {

constexpr std::size_t kInode = 0;
constexpr std::size_t kRecordLength = 4;
constexpr std::size_t kNameLength = 6;
constexpr std::size_t kFileType = 7;
constexpr std::size_t kName = 8;

// File types of entries.
constexpr BYTE kRegularFile = 1;
constexpr BYTE kDirectory = 2;

// An inline directory's first four bytes hold its parent's inode number;
// its entries follow.
constexpr std::size_t kInlineParentBytes = 4;

// The smallest record an entry can have: its 8-byte head and a name of one
// byte, padded to 4 bytes.
constexpr std::size_t kSmallestRecord = 12;
// Records are whole multiples of this.
constexpr std::size_t kRecordAlignment = 4;

} // namespace ext_directory

struct ExtDirectoryEntry {
    UINT32 inode = 0;
    BYTE fileType = 0;
    const BYTE* name = nullptr;
    std::size_t nameLength = 0;
};

// Calls visit(entry) for each live entry of `block` in order while it
// returns true. The walk steps by each entry's record length and ends only
// where that length cannot be one: below the smallest record, not a
// multiple of 4, or past the block (every step moves on by at least 12
// bytes, so the walk ends). An entry whose record length is sound but that
// names nothing is stepped over: a deleted entry at the start of a block
// (the kernel leaves it with inode 0 and name length 0, its record length
// kept), the tail that holds a block's checksum, an index node's empty
// entry, or an entry whose name length is damaged (0, or longer than its
// record). Deleted entries further on lie inside the record length of the
// entry before them and are passed over too.
template <typename Visit>
void ForEachDirectoryEntry(const ByteView& block, bool fileTypes, Visit visit)
{
    using namespace ext_directory;
    std::size_t at = 0;
    while (block.has(at, kName)) {
        const std::size_t recordLength = block.le16(at + kRecordLength);
        if (recordLength < kSmallestRecord || recordLength % kRecordAlignment != 0 ||
            recordLength > block.size() - at)
            return;
        const std::size_t nameLength = fileTypes ? block.u8(at + kNameLength) : block.le16(at + kNameLength);
        if (nameLength != 0 && nameLength <= recordLength - kName) {
            ExtDirectoryEntry entry;
            entry.inode = block.le32(at + kInode);
            entry.fileType = fileTypes ? block.u8(at + kFileType) : 0;
            entry.name = block.data() + at + kName;
            entry.nameLength = nameLength;
            if (!visit(entry))
                return;
        }
        at += recordLength;
    }
}
