/*
 * Reads fields straight from an inode's bytes: times widened by the extra words of large inodes,
 * the fast-symlink test, and inline data taken from the block area and then from the in-inode
 * "system.data" attribute, which InodeData consults only when the block area falls short.
 */
#include "inode.h"

#include <algorithm>

using namespace ext_inode;

// Example: a socket's 0xC1ED comes back as 0x01ED, while a directory's 0x41ED is returned
// unchanged.
UINT16 ListedMode(UINT16 mode)
{
    switch (mode & kTypeMask) {
    case kFifo:
    case kCharacterDevice:
    case kDirectory:
    case kRegular:
    case kSymlink: return mode;
    default: return static_cast<UINT16>(mode & ~kTypeMask);
    }
}

ExtTime ExtInode::time(std::size_t secondsAt, std::size_t extraAt) const
{
    ExtTime result;
    // The classic field is signed (times before 1970 are negative).
    result.seconds = static_cast<INT32>(bytes.le32(secondsAt));
    // The extra word exists when the inode is large enough and says it
    // uses that many extra bytes.
    const std::size_t extraUsed = bytes.size() > kClassicBytes ? bytes.le16(kExtraSize) : 0;
    // The word must lie inside the extra bytes in use: with 32 in use they end at 160, so all
    // three time words count; with 4 in use they end at 132 and none does.
    if (extraAt + 4 <= kClassicBytes + extraUsed && bytes.has(extraAt, 4)) {
        const UINT32 extra = bytes.le32(extraAt);
        // The two epoch bits extend the signed seconds: a field of -1 with epoch bits 1 becomes
        // 4294967295.
        result.seconds += static_cast<INT64>(extra & 3) << 32;
        result.nanoseconds = std::min<UINT32>(extra >> 2, 999999999u);
    }
    return result;
}

bool ExtInode::IsFastSymlink(UINT32 blockBytes, UINT64 clusterBytes) const
{
    if (Type() != kSymlink || HasInlineData())
        return false;
    UINT64 sectors = bytes.le32(kSectorCountLow) | static_cast<UINT64>(bytes.le16(kSectorCountHigh)) << 32;
    if ((Flags() & kHugeFile) != 0)
        sectors *= blockBytes / 512;
    // An attribute block takes a whole cluster on a bigalloc volume.
    const bool attributeBlock = bytes.le32(kAttributeBlockLow) != 0 || bytes.le16(kAttributeBlockHigh) != 0;
    const UINT64 attributeSectors = attributeBlock ? clusterBytes / 512 : 0;
    // Fast when the count is exactly what an attribute block takes: 8 sectors with 4 KiB clusters
    // and an attribute block, 0 without one.
    return sectors == attributeSectors;
}

ByteView ExtInode::InlineDataAttribute() const
{
    if (bytes.size() <= kClassicBytes + 4)
        return ByteView();
    const std::size_t start = kClassicBytes + bytes.le16(kExtraSize);
    if (!bytes.has(start, 4) || bytes.le32(start) != kAttributeMagic)
        return ByteView();
    // Values are placed from the first entry on.
    const ByteView entries = bytes.sub(start + 4, bytes.size());
    std::size_t at = 0;
    // Each entry takes at least 16 bytes, so the walk ends.
    while (entries.has(at, kAttributeEntryBytes) && entries.le32(at) != 0) {
        const BYTE nameLength = entries.u8(at);
        const BYTE nameIndex = entries.u8(at + 1);
        const UINT16 valueOffset = entries.le16(at + 2);
        const UINT32 valueInode = entries.le32(at + 4);
        const UINT32 valueSize = entries.le32(at + 8);
        if (!entries.has(at + kAttributeEntryBytes, nameLength))
            break;
        if (nameIndex == kSystemNameIndex && nameLength == 4 && valueInode == 0 &&
            entries.equals(at + kAttributeEntryBytes, "data", 4)) {
            if (!entries.has(valueOffset, valueSize))
                return ByteView();
            return entries.sub(valueOffset, valueSize);
        }
        // Header plus name, rounded up to four bytes: a 4-byte name advances 20 bytes, a 5-byte
        // one 24.
        at += (kAttributeEntryBytes + nameLength + 3) & ~std::size_t{3};
    }
    return ByteView();
}

std::vector<BYTE> ExtInode::InodeData(UINT64 size) const
{
    std::vector<BYTE> data;
    const ByteView area = BlockArea();
    const std::size_t fromArea = static_cast<std::size_t>(std::min<UINT64>(size, area.size()));
    data.assign(area.data(), area.data() + fromArea);
    // Example: size 100 takes the area's 60 bytes, then up to 40 from the attribute, fewer if its
    // value is shorter.
    if (size > fromArea && HasInlineData()) {
        const ByteView rest = InlineDataAttribute();
        const std::size_t more = static_cast<std::size_t>(std::min<UINT64>(size - fromArea, rest.size()));
        data.insert(data.end(), rest.data(), rest.data() + more);
    }
    return data;
}
