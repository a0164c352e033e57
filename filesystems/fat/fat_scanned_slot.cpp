#include "fat_scanned_slot.h"

#include "fat_directory_slot.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr BYTE kDeletedByte = fat_slot::kDeleted;

bool InRange(BYTE value, BYTE low, BYTE high) { return value >= low && value <= high; }

bool Digit(BYTE b) { return InRange(b, 0x30, 0x39); }

// Upper-case letters and "[" (up to 0x5B); FAT32 takes 0x5F on from "_" on
// with the lower-case letters, FAT16 only the lower-case letters.
bool Letter(BYTE b, FatWidth width)
{
    return InRange(b, 0x41, 0x5B) || InRange(b, width == FatWidth::Fat32 ? 0x5F : 0x61, 0x7A);
}

} // namespace

bool ShortNameByte(BYTE b)
{
    if (InRange(b, 0x41, 0x5A) || InRange(b, 0x61, 0x7A) || Digit(b) || b >= 0x80)
        return true;
    switch (b) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '(': case ')':
    case '-': case '@': case '^': case '_': case '`': case '{': case '}': case '~':
        return true;
    default:
        return false;
    }
}

namespace {

// The first name byte of a short slot: 0x05 stands for a first character
// 0xE5, which marks deleted entries.
bool FirstNameByte(BYTE b, FatWidth width) { return Letter(b, width) || ShortNameByte(b) || b == 0x05; }

// The second name byte of a short slot: a blank pads a one-character
// name, a dot is that of "..".
bool SecondNameByte(BYTE b, FatWidth width)
{
    return Letter(b, width) || ShortNameByte(b) || b == 0x20 || b == 0x2E;
}

bool ValidDate(UINT16 date)
{
    const unsigned day = date & 0x1F;
    const unsigned month = date >> 5 & 0x0F;
    return day >= 1 && day <= 31 && month >= 1 && month <= 12;
}

bool ValidTime(UINT16 time) { return (time >> 11) < 24 && (time >> 5 & 0x3F) < 60 && (time & 0x1F) < 30; }

bool DatesAndTimes(const ByteView& slot)
{
    using namespace fat_slot;
    return ValidDate(slot.le16(kCreateDate)) && ValidDate(slot.le16(kAccessDate)) &&
           ValidDate(slot.le16(kWriteDate)) && ValidTime(slot.le16(kCreateTime)) && ValidTime(slot.le16(kWriteTime));
}

// FAT32: every date and time field set. The creation tenths may be 0: it
// is a count of 10 ms within the two seconds (0 in one slot of 200), and
// DOS, mtools and many devices never write it, so refusing 0 there would
// lose every file of such a volume.
bool TimesSet(const ByteView& slot)
{
    using namespace fat_slot;
    return slot.le16(kAccessDate) != 0 && slot.le16(kCreateDate) != 0 && slot.le16(kCreateTime) != 0 &&
           slot.le16(kWriteTime) != 0 && slot.le16(kWriteDate) != 0;
}

// The kinds of attribute the scan takes a slot of: the same folders and
// files as a directory walk, less what no system writes. A slot with a
// reserved bit (0x40, 0x80) is refused, folder or file; so is a folder
// with read-only, hidden and system together (0x13). A file holds no more
// than read-only, hidden, system and archive (0x00 included).
enum class ScannedAttribute { None, LongNamePart, Directory, File };

ScannedAttribute ScannedAttributeOf(BYTE attr)
{
    if (attr == fat_slot::kLongNamePart)
        return ScannedAttribute::LongNamePart;
    if ((attr & fat_slot::kReservedAttributes) != 0)
        return ScannedAttribute::None;
    if (IsFatDirectoryAttribute(attr))
        return attr == 0x13 ? ScannedAttribute::None : ScannedAttribute::Directory;
    return IsFatFileAttribute(attr) ? ScannedAttribute::File : ScannedAttribute::None;
}

UINT32 FirstCluster(const ByteView& slot)
{
    return UINT32{slot.le16(fat_slot::kClusterHigh)} << 16 | slot.le16(fat_slot::kClusterLow);
}

ScannedSlotKind LongNamePart(const ByteView& slot, FatWidth width)
{
    // Byte 1 is the low byte of the part's first character: any character
    // of a short name, or one only a long name may hold.
    const BYTE second = slot.u8(1);
    const bool nameByte = SecondNameByte(second, width) || second == '+' || second == ',' || second == ';' ||
                          second == '=' || second == '[' || second == ']';
    // The part's type and its cluster field are always 0.
    if (!nameByte || slot.u8(12) != 0 || slot.u8(26) != 0)
        return ScannedSlotKind::None;
    return ScannedSlotKind::LongNamePart;
}

} // namespace

bool IsFatCandidate(const ByteView& sector, FatWidth width)
{
    if (!sector.has(0, 8))
        return false;
    if (width == FatWidth::Fat16)
        return sector.le32(0) == 0xFFFFFFF8;
    const UINT32 entry1 = sector.le32(4);
    return sector.le32(0) == 0x0FFFFFF8 && (entry1 == 0xFFFFFFFF || entry1 == 0x0FFFFFFF);
}

ScannedSlotKind ClassifyScannedSlot(const ByteView& slot, FatWidth width, UINT64 clusterCount)
{
    using namespace fat_slot;
    if (!slot.has(0, kBytes))
        return ScannedSlotKind::None;
    const BYTE first = slot.u8(kName);
    const BYTE second = slot.u8(1);
    const BYTE attr = slot.u8(kAttributes);
    const bool fat32 = width == FatWidth::Fat32;
    const UINT32 cluster = FirstCluster(slot);
    const bool clusterInVolume = cluster < clusterCount;

    const ScannedAttribute kind = ScannedAttributeOf(attr);
    if (kind == ScannedAttribute::LongNamePart)
        return LongNamePart(slot, width);
    if (kind == ScannedAttribute::Directory) {
        if (!SecondNameByte(second, width) || !DatesAndTimes(slot))
            return ScannedSlotKind::None;
        if (fat32 && (cluster == 0 || !clusterInVolume || !TimesSet(slot)))
            return ScannedSlotKind::None;
        if (first == kDeletedByte)
            return ScannedSlotKind::DeletedDirectory;
        if (!FirstNameByte(first, width) || slot.le32(kSize) != 0 || cluster == 0 || !clusterInVolume)
            return ScannedSlotKind::None;
        return ScannedSlotKind::LiveDirectory;
    }
    if (kind == ScannedAttribute::File) {
        if (!FirstNameByte(first, width) || !SecondNameByte(second, width) || !IsFatNameCase(slot.u8(kNameCase)) ||
            !clusterInVolume || !DatesAndTimes(slot))
            return ScannedSlotKind::None;
        if (fat32 && (cluster == 0 || slot.le32(kSize) == 0 || !TimesSet(slot)))
            return ScannedSlotKind::None;
        return ScannedSlotKind::File;
    }
    return ScannedSlotKind::None;
}

bool IsDataStartSlot(const ByteView& slot)
{
    using namespace fat_slot;
    if (!slot.has(0, kBytes))
        return false;
    const BYTE attr = slot.u8(kAttributes);
    const bool label = attr == kVolumeLabel;
    const ScannedAttribute kind = ScannedAttributeOf(attr);
    const bool recycleBin = (kind == ScannedAttribute::Directory || kind == ScannedAttribute::File) &&
                            std::memcmp(slot.data() + 1, "RECYCLE", 7) == 0;
    if (!label && !recycleBin)
        return false;
    const BYTE first = slot.u8(0);
    const BYTE second = slot.u8(1);
    const bool firstByte = InRange(first, 0x41, 0x5A) || InRange(first, 0x61, 0x7A) || Digit(first) ||
                           first == kDeletedByte || first == 0x7E || first == 0x24;
    const bool secondByte = InRange(second, 0x41, 0x5A) || InRange(second, 0x61, 0x7A) || Digit(second) ||
                            second == 0x20 || second == 0x7E || second == 0x2E || second == 0x29 ||
                            second == kDeletedByte;
    return firstByte && secondByte && IsFatNameCase(slot.u8(kNameCase)) && slot.u8(kSize) == 0;
}

namespace {

constexpr unsigned kSlotShift = 5;

} // namespace

void ScannedSlotList::Clear()
{
    m_low.clear();
    m_low.shrink_to_fit();
    m_runs.clear();
}

void ScannedSlotList::Add(UINT64 offset)
{
    const UINT64 slot = offset >> kSlotShift;
    const auto high = static_cast<UINT32>(slot >> 32);
    if (m_runs.empty() || m_runs.back().high != high)
        m_runs.push_back({high, m_low.size()});
    m_low.push_back(static_cast<UINT32>(slot));
}

UINT64 ScannedSlotList::At(std::size_t index) const
{
    // The last run that begins at or before the index.
    const auto run = std::upper_bound(m_runs.begin(), m_runs.end(), index,
                                      [](std::size_t at, const Run& r) { return at < r.first; }) - 1;
    return (UINT64{run->high} << 32 | m_low[index]) << kSlotShift;
}

std::size_t ScannedSlotList::Find(UINT64 offset) const
{
    if (offset % (UINT64{1} << kSlotShift) != 0)
        return npos;
    const UINT64 slot = offset >> kSlotShift;
    const auto high = static_cast<UINT32>(slot >> 32);
    const auto run = std::lower_bound(m_runs.begin(), m_runs.end(), high,
                                      [](const Run& r, UINT32 value) { return r.high < value; });
    if (run == m_runs.end() || run->high != high)
        return npos;
    const auto first = m_low.begin() + static_cast<std::ptrdiff_t>(run->first);
    const auto last = m_low.begin() + static_cast<std::ptrdiff_t>(RunEnd(static_cast<std::size_t>(run - m_runs.begin())));
    const auto low = static_cast<UINT32>(slot);
    const auto found = std::lower_bound(first, last, low);
    return found != last && *found == low ? static_cast<std::size_t>(found - m_low.begin()) : npos;
}
