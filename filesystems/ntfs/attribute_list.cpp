/*
 * Splits an $ATTRIBUTE_LIST value into entries, each read from a fixed 26-byte head at the current
 * offset.
 */
#include "attribute_list.h"

#include "ntfs_layout.h"

std::vector<AttributeListEntry> ParseAttributeList(const ByteView& value)
{
    std::vector<AttributeListEntry> entries;
    std::size_t at = 0;
    // A remainder shorter than the 26 fixed bytes ends the walk.
    while (value.has(at, 26)) {
        AttributeListEntry entry;
        entry.type = value.le32(at);
        entry.length = value.le16(at + 4);
        entry.nameLength = value.u8(at + 6);
        entry.nameOffset = value.u8(at + 7);
        entry.startVcn = value.le64(at + 8);
        entry.recordNumber = value.le64(at + 16) & ntfs_layout::kRecordNumberMask;
        entry.attributeId = value.le16(at + 24);
        // The end marker and a zero length are never pushed; a zero length would otherwise step
        // nowhere and loop forever.
        if (entry.type == ntfs_layout::kEndOfAttributes || entry.length == 0)
            break;
        entries.push_back(entry);
        at += entry.length;
    }
    return entries;
}
