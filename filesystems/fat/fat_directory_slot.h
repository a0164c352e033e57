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

constexpr BYTE kLongNamePart = 0x0F;
constexpr BYTE kVolumeLabel = 0x08;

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
    return (attr & 0x10) != 0 && (attr & fat_slot::kVolumeLabel) == 0;
}
