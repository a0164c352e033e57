// A 32-byte slot of an exFAT directory: the entry types the walks read and
// the offsets of their fields.
#pragma once

#include "platform/win32/win_types.h"

#include <cstddef>

namespace exfat_slot {

constexpr std::size_t kBytes = 32;
constexpr std::size_t kType = 0;

// A set: its file entry (the primary), then its secondary entries, the
// stream extension first and the file name entries after it. Deleting a
// file clears bit 7 of each type.
constexpr BYTE kFile = 0x85;
constexpr BYTE kDeletedFile = 0x05;
constexpr BYTE kStream = 0xC0;
constexpr BYTE kDeletedStream = 0x40;
constexpr BYTE kName = 0xC1;
constexpr BYTE kDeletedName = 0x41;

inline bool IsFileEntry(BYTE type) { return type == kFile || type == kDeletedFile; }

// A type a directory's slot can hold, in use or not: the allocation
// bitmap, the up-case table, the volume label, a file, a volume GUID,
// padding, an access list, a stream extension, a file name and the vendor
// entries.
inline bool IsDirectorySlotType(BYTE type)
{
    switch (type & 0x7F) {
    case 0x01: case 0x02: case 0x03: case 0x05: case 0x20: case 0x21: case 0x22: case 0x40: case 0x41: case 0x60:
    case 0x61: return true;
    default: return false;
    }
}
inline bool IsStream(BYTE type) { return type == kStream || type == kDeletedStream; }
inline bool IsName(BYTE type) { return type == kName || type == kDeletedName; }

// The allocation bitmap's entry, in the root directory: which of two
// bitmaps (bit 0; 0 for the first), its first cluster and its length.
constexpr BYTE kBitmap = 0x81;
constexpr std::size_t kBitmapFlags = 1;
constexpr std::size_t kBitmapFirstCluster = 20; // 32 bits
constexpr std::size_t kBitmapLength = 24; // 64 bits

// File entry.
constexpr std::size_t kSecondaryCount = 1; // 8 bits
constexpr std::size_t kAttributes = 4; // 16 bits
constexpr std::size_t kCreated = 8; // 32-bit timestamps
constexpr std::size_t kModified = 12;
constexpr std::size_t kAccessed = 16;
constexpr std::size_t kCreate10ms = 20; // 8 bits each
constexpr std::size_t kModify10ms = 21;
constexpr std::size_t kCreateUtcOffset = 22;
constexpr std::size_t kModifyUtcOffset = 23;
constexpr std::size_t kAccessUtcOffset = 24;

// Stream extension.
constexpr std::size_t kGeneralFlags = 1; // 8 bits
constexpr std::size_t kNameLength = 3; // 8 bits
constexpr std::size_t kValidDataLength = 8; // 64 bits
constexpr std::size_t kFirstCluster = 20; // 32 bits
constexpr std::size_t kDataLength = 24; // 64 bits
// The general flags value of data that follows the allocation table:
// allocation possible, "no FAT chain" clear. Any other value is read as
// one contiguous run of clusters.
constexpr BYTE kFlagsFatChain = 0x01;

// File name entry: 15 UTF-16 characters.
constexpr std::size_t kNameCharacters = 2;
constexpr std::size_t kCharactersPerName = 15;
// A name has at most 255 characters: 17 name entries.
constexpr std::size_t kMostNameEntries = 17;

} // namespace exfat_slot
