/*
 * Decides whether a cluster's bytes look like more of a FAT directory by testing each 32-byte
 * slot. Any implausible slot makes the whole cluster None. HoldsEndSlot only asks whether an end
 * slot appears at all.
 */
#include "fat_directory_cluster.h"

#include "fat_directory_slot.h"
#include "fat_scanned_slot.h"

namespace {

// A long name has at most 20 parts; the last one written (first on disk)
// carries 0x40 besides its number.
constexpr BYTE kLastPartFlag = 0x40;
constexpr BYTE kMostParts = 20;
// The first name byte 0x05 stands for a first character 0xE5.
constexpr BYTE kKanjiLead = 0x05;

bool PlausibleLongNamePart(const ByteView& slot)
{
    using namespace fat_slot;
    const BYTE order = slot.u8(kName);
    // A deleted part's order byte is overwritten by 0xE5, so only live parts have their number
    // checked. For example, 0x43 is part 3 marked last.
    if (order != kDeleted) {
        const BYTE number = static_cast<BYTE>(order & ~kLastPartFlag);
        if ((order & 0x80) != 0 || number == 0 || number > kMostParts)
            return false;
    }
    // The part's type (byte 12) and its cluster field are always 0.
    return slot.u8(kNameCase) == 0 && slot.le16(kClusterLow) == 0;
}

bool PlausibleShortSlot(const ByteView& slot, UINT32 clusterCount)
{
    using namespace fat_slot;
    const BYTE attr = slot.u8(kAttributes);
    if ((attr & kReservedAttributes) != 0 || !IsFatNameCase(slot.u8(kNameCase)))
        return false;
    const BYTE first = slot.u8(kName);
    // The 0x05 lead and the deleted mark are allowed only as the first byte. Later bytes may also
    // be blank padding.
    if (first != kDeleted && first != kKanjiLead && !ShortNameByte(first))
        return false;
    for (std::size_t i = 1; i < kNameBytes; ++i) {
        const BYTE b = slot.u8(kName + i);
        if (b != ' ' && !ShortNameByte(b))
            return false;
    }
    const UINT32 cluster = UINT32{slot.le16(kClusterHigh)} << 16 | slot.le16(kClusterLow);
    // Because cluster >= 2 is checked first, subtracting 2 cannot wrap.
    if (cluster != 0 && (cluster < 2 || cluster - 2 >= clusterCount))
        return false;
    return !IsFatDirectoryAttribute(attr) || slot.le32(kSize) == 0;
}

} // namespace

bool HoldsEndSlot(const ByteView& bytes)
{
    // Trailing bytes short of a whole slot are ignored.
    for (std::size_t pos = 0; bytes.has(pos, fat_slot::kBytes); pos += fat_slot::kBytes) {
        if (bytes.u8(pos + fat_slot::kName) == fat_slot::kEmpty)
            return true;
    }
    return false;
}

DirectoryContinuation ClassifyContinuation(const ByteView& cluster, UINT32 clusterCount)
{
    using namespace fat_slot;
    if (!cluster.has(0, kBytes))
        return DirectoryContinuation::None;
    const BYTE opening = cluster.u8(kName);
    if (opening == kEmpty || opening == kDot)
        return DirectoryContinuation::None;
    bool ended = false;
    for (std::size_t pos = 0; cluster.has(pos, kBytes); pos += kBytes) {
        const ByteView slot = cluster.sub(pos, kBytes);
        const BYTE first = slot.u8(kName);
        if (ended || first == kEmpty) {
            // Past the end every slot is unused.
            if (first != kEmpty)
                return DirectoryContinuation::None;
            ended = true;
            continue;
        }
        // Only attribute 0x0F takes the long-name tests. Every other slot takes the short-slot
        // tests, labels included.
        const bool plausible = slot.u8(kAttributes) == kLongNamePart ? PlausibleLongNamePart(slot)
                                                                       : PlausibleShortSlot(slot, clusterCount);
        if (!plausible)
            return DirectoryContinuation::None;
    }
    return ended ? DirectoryContinuation::Ends : DirectoryContinuation::GoesOn;
}
