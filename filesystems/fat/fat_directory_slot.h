// One 32-byte slot of a FAT directory: a short (8.3) entry or one part of
// a long name.
#pragma once

#include "imaging/byte_view.h"
#include "platform/win32/win_types.h"

#include <cstddef>

namespace fat_slot {
constexpr std::size_t kBytes = 32;
constexpr std::size_t kName = 0;       // 11 bytes: 8 name, 3 extension, blank-padded
constexpr std::size_t kNameBytes = 11;
constexpr std::size_t kAttributes = 11;
// Which parts of a short name are shown in lower case: Windows, Linux and
// mtools store a name such as "readme.txt" that fits 8.3 in lower case as
// one short slot in upper case with these bits set.
constexpr std::size_t kNameCase = 12;
constexpr BYTE kLowerCaseBase = 0x08;
constexpr BYTE kLowerCaseExtension = 0x10;
constexpr std::size_t kCreateTenths = 13;
constexpr std::size_t kCreateTime = 14;
constexpr std::size_t kCreateDate = 16;
constexpr std::size_t kAccessDate = 18;
constexpr std::size_t kClusterHigh = 20;
constexpr std::size_t kWriteTime = 22;
constexpr std::size_t kWriteDate = 24;
constexpr std::size_t kClusterLow = 26;
constexpr std::size_t kSize = 28;

// First name byte.
constexpr BYTE kEmpty = 0x00;
constexpr BYTE kDeleted = 0xE5;
constexpr BYTE kDot = 0x2E;

// Attribute bits (besides read-only 0x01, hidden 0x02, system 0x04 and
// archive 0x20), and the attribute of a long-name part.
constexpr BYTE kVolumeLabel = 0x08;
constexpr BYTE kDirectory = 0x10;
// Bits that no system sets on an entry it writes.
constexpr BYTE kReservedAttributes = 0xC0;
constexpr BYTE kLongNamePart = 0x0F;

// A long-name part holds 13 UTF-16 characters in three pieces.
constexpr std::size_t kLongNameUnits = 13;
struct LongNamePiece {
    std::size_t offset;
    std::size_t units;
};
constexpr LongNamePiece kLongNamePieces[] = {{1, 5}, {14, 6}, {28, 2}};
} // namespace fat_slot

// An entry is a directory when its attribute has the directory bit, with
// any of read-only, hidden, system and archive: a long-name part (0x0F)
// never has it, and a slot with the volume-label bit is a label.
inline bool IsFatDirectoryAttribute(BYTE attr)
{
    return (attr & fat_slot::kDirectory) != 0 && (attr & fat_slot::kVolumeLabel) == 0;
}

// Every other entry is a file, whatever read-only, hidden, system or
// archive bits it has (0x00 included), at the root as below it: only a
// long-name part (0x0F, which has the label bit) and a volume label are
// not.
inline bool IsFatFileAttribute(BYTE attr)
{
    return (attr & (fat_slot::kDirectory | fat_slot::kVolumeLabel)) == 0;
}

// Byte 12 of a short slot holds no more than the two case bits.
inline bool IsFatNameCase(BYTE value)
{
    return (value & ~(fat_slot::kLowerCaseBase | fat_slot::kLowerCaseExtension)) == 0;
}
