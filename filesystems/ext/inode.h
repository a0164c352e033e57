// One inode as it lies in its group's inode table: the fields the parser
// reads, their offsets named once. Inodes are at least 128 bytes; larger
// ones carry extra fields (the high bits and fractions of the times) and
// extended attributes after the first 128 bytes.
#pragma once

#include "imaging/byte_view.h"
#include "platform/win32/win_types.h"

#include <cstddef>
#include <vector>

namespace ext_inode {

constexpr std::size_t kMode = 0x00;
constexpr std::size_t kSizeLow = 0x04;
constexpr std::size_t kAccessTime = 0x08;
constexpr std::size_t kChangeTime = 0x0C;
constexpr std::size_t kModificationTime = 0x10;
constexpr std::size_t kLinkCount = 0x1A;
constexpr std::size_t kDeletionTime = 0x14;
constexpr std::size_t kSectorCountLow = 0x1C;
constexpr std::size_t kFlags = 0x20;
constexpr std::size_t kBlockArea = 0x28;
constexpr std::size_t kBlockAreaBytes = 60;
constexpr std::size_t kAttributeBlockLow = 0x68;
constexpr std::size_t kSizeHigh = 0x6C;
constexpr std::size_t kSectorCountHigh = 0x74;
constexpr std::size_t kAttributeBlockHigh = 0x76;
// After the first 128 bytes: how many extra bytes are in use, and the
// extra words of the times (2 bits of epoch, 30 bits of nanoseconds).
constexpr std::size_t kClassicBytes = 128;
constexpr std::size_t kExtraSize = 0x80;
constexpr std::size_t kChangeTimeExtra = 0x84;
constexpr std::size_t kModificationTimeExtra = 0x88;
constexpr std::size_t kAccessTimeExtra = 0x8C;

// Flags.
// The sector count counts blocks instead.
constexpr UINT32 kHugeFile = 0x00040000;
constexpr UINT32 kExtents = 0x00080000;
constexpr UINT32 kInlineData = 0x10000000;

// File types: the top four bits of the mode.
constexpr UINT16 kTypeMask = 0xF000;
constexpr UINT16 kFifo = 0x1000;
constexpr UINT16 kCharacterDevice = 0x2000;
constexpr UINT16 kDirectory = 0x4000;
constexpr UINT16 kBlockDevice = 0x6000;
constexpr UINT16 kRegular = 0x8000;
constexpr UINT16 kSymlink = 0xA000;
constexpr UINT16 kSocket = 0xC000;

// In-inode extended attributes: a magic word, then entries whose values
// are placed from the first entry on.
constexpr UINT32 kAttributeMagic = 0xEA020000;
constexpr std::size_t kAttributeEntryBytes = 16;
// The attribute "system.data" holds what inline data does not fit in the
// block area.
constexpr BYTE kSystemNameIndex = 7;

} // namespace ext_inode

// Seconds since 1970 (UTC), and the fraction.
struct ExtTime {
    INT64 seconds = 0;
    UINT32 nanoseconds = 0;
};

struct ExtInode {
    explicit ExtInode(const ByteView& inodeBytes) : bytes(inodeBytes) {}
    ByteView bytes;

    UINT16 Mode() const { return bytes.le16(ext_inode::kMode); }
    UINT16 Type() const { return static_cast<UINT16>(Mode() & ext_inode::kTypeMask); }
    UINT32 SizeLow() const { return bytes.le32(ext_inode::kSizeLow); }
    UINT32 SizeHigh() const { return bytes.le32(ext_inode::kSizeHigh); }
    UINT64 Size() const { return SizeLow() | static_cast<UINT64>(SizeHigh()) << 32; }
    UINT32 Flags() const { return bytes.le32(ext_inode::kFlags); }
    ByteView BlockArea() const { return bytes.sub(ext_inode::kBlockArea, ext_inode::kBlockAreaBytes); }
    bool HasExtents() const { return (Flags() & ext_inode::kExtents) != 0; }
    bool HasInlineData() const { return (Flags() & ext_inode::kInlineData) != 0; }

    ExtTime AccessTime() const { return time(ext_inode::kAccessTime, ext_inode::kAccessTimeExtra); }
    ExtTime ChangeTime() const { return time(ext_inode::kChangeTime, ext_inode::kChangeTimeExtra); }
    ExtTime ModificationTime() const { return time(ext_inode::kModificationTime, ext_inode::kModificationTimeExtra); }

    // Neither freed (a deletion time) nor without a name (no links).
    bool IsLive() const { return bytes.le16(ext_inode::kLinkCount) != 0 && bytes.le32(ext_inode::kDeletionTime) == 0; }

    // A symbolic link whose target lies in the block area itself: as the
    // kernel tells, one that holds no data block, the cluster of its
    // attribute block (if any) taken off its sector count. `blockBytes`
    // and `clusterBytes` as the superblock gives them.
    bool IsFastSymlink(UINT32 blockBytes, UINT64 clusterBytes) const;

    // The bytes kept in the inode itself (inline data, a fast symlink's
    // target), up to `size`: the block area, then the "system.data"
    // attribute.
    std::vector<BYTE> InodeData(UINT64 size) const;
    // The "system.data" attribute's value; empty when there is none.
    ByteView InlineDataAttribute() const;

private:
    ExtTime time(std::size_t secondsAt, std::size_t extraAt) const;
};

// The mode kept in a record so that the results page's bit tests (0x4000 a
// folder, 0x8000 a file) tell the truth: block devices (0x6000) and
// sockets (0xC000) carry bit 0x4000 and would pass for folders, and other
// unknown types might pass for either; their type bits are dropped so that
// they are hidden as character devices and FIFOs are.
UINT16 ListedMode(UINT16 mode);
