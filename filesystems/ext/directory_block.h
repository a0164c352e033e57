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
// The highest type there is (a symbolic link).
constexpr BYTE kLastFileType = 7;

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

// A record length as stored: a 64 KiB block's whole length does not fit
// in 16 bits, so there the kernel stores 65535 (or 0) for it and keeps
// bits 16 and 17 of any other length in the two low bits, which a length
// (a multiple of 4) does not use.
inline std::size_t DecodedRecordLength(UINT16 stored, std::size_t blockBytes)
{
    if (blockBytes < 65536)
        return stored;
    if (stored == 0xFFFF || stored == 0)
        return 65536;
    return static_cast<std::size_t>(stored & 0xFFFC) | static_cast<std::size_t>(stored & 3) << 16;
}

// Calls visit(entry) for each live entry of `block` in order while it
// returns true; says whether every entry could be read (the block's chain
// of records is whole and no entry that names an inode has a name that
// cannot be read).
//
// The walk steps by each entry's record length. An entry whose record
// length is sound but that names nothing is stepped over: a deleted entry
// at the start of a block (the kernel leaves it with inode 0 and name
// length 0, its record length kept), the tail that holds a block's
// checksum, an index node's empty entry. Deleted entries further on lie
// inside the record length of the entry before them and are passed over
// too. An entry that names an inode but whose name length is damaged (0,
// or longer than its record) costs that entry only.
//
// A record length that cannot be one (below the smallest record, not a
// multiple of 4, or past the block) breaks the chain: the entry itself is
// still taken when the rest of it is sound and `plausible` (an inode in
// use, of the type the entry says) holds for it, and the walk goes on at
// the first later place, on 4-byte steps, that holds a sound entry for
// which `plausible` holds. Every step moves on by at least 4 bytes, so
// the walk ends.
template <typename Visit, typename Plausible>
bool ForEachDirectoryEntry(const ByteView& block, bool fileTypes, Visit visit, Plausible plausible)
{
    using namespace ext_directory;
    const std::size_t size = block.size();
    bool whole = true;
    auto nameLengthAt = [&](std::size_t at) {
        return fileTypes ? std::size_t{block.u8(at + kNameLength)} : std::size_t{block.le16(at + kNameLength)};
    };
    auto entryAt = [&](std::size_t at, std::size_t nameLength) {
        ExtDirectoryEntry entry;
        entry.inode = block.le32(at + kInode);
        entry.fileType = fileTypes ? block.u8(at + kFileType) : 0;
        entry.name = block.data() + at + kName;
        entry.nameLength = nameLength;
        return entry;
    };
    auto soundLength = [&](std::size_t at, std::size_t recordLength) {
        return recordLength >= kSmallestRecord && recordLength % kRecordAlignment == 0 && recordLength <= size - at;
    };
    // A place where the chain can go on after a break: a sound record
    // whose name fits in it, holds no '/' or NUL, and names a plausible
    // inode.
    auto resumesAt = [&](std::size_t at) {
        if (!block.has(at, kName))
            return false;
        const std::size_t recordLength = DecodedRecordLength(block.le16(at + kRecordLength), size);
        const std::size_t nameLength = nameLengthAt(at);
        if (!soundLength(at, recordLength) || nameLength == 0 || nameLength > recordLength - kName ||
            block.le32(at + kInode) == 0)
            return false;
        for (std::size_t i = 0; i < nameLength; ++i) {
            const BYTE ch = block.u8(at + kName + i);
            if (ch == 0 || ch == '/')
                return false;
        }
        return plausible(entryAt(at, nameLength));
    };
    std::size_t at = 0;
    while (block.has(at, kName)) {
        const std::size_t recordLength = DecodedRecordLength(block.le16(at + kRecordLength), size);
        const std::size_t nameLength = nameLengthAt(at);
        if (!soundLength(at, recordLength)) {
            whole = false;
            // The broken entry is read as far as it goes, then the next
            // sound one is looked for.
            std::size_t next = at + kRecordAlignment;
            const std::size_t needed = (kName + nameLength + kRecordAlignment - 1) & ~(kRecordAlignment - 1);
            if (nameLength != 0 && block.has(at, needed) && block.le32(at + kInode) != 0) {
                const ExtDirectoryEntry entry = entryAt(at, nameLength);
                if (plausible(entry)) {
                    if (!visit(entry))
                        return whole;
                    next = at + needed;
                }
            }
            while (next < size && !resumesAt(next))
                next += kRecordAlignment;
            at = next;
            continue;
        }
        if (nameLength != 0 && nameLength <= recordLength - kName) {
            if (!visit(entryAt(at, nameLength)))
                return whole;
        } else if (block.le32(at + kInode) != 0) {
            whole = false;
        }
        at += recordLength;
    }
    return whole;
}
