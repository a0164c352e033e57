/*
 * Decodes one entry set from a directory's bytes: the file entry at `slot`, then its stream
 * extension, then its name entries. It returns the slot after the last one taken, so a walk can go
 * on from there. A missing stream extension leaves those fields 0.
 */
#include "entry_set.h"

#include "directory_slot.h"

#include "filesystems/common/utf16_text.h"

#include <algorithm>
#include <array>

std::size_t DecodeEntrySet(const ByteView& directory, std::size_t slot, ExFatEntry& entry)
{
    using namespace exfat_slot;
    // Only whole 32-byte slots count; a shorter tail is ignored.
    const std::size_t slots = directory.size() / kBytes;
    const ByteView file = directory.sub(slot * kBytes, kBytes);
    entry.entryType = file.u8(kType);
    entry.attributes = file.le16(kAttributes);
    entry.created = file.le32(kCreated);
    entry.modified = file.le32(kModified);
    entry.accessed = file.le32(kAccessed);
    entry.create10ms = file.u8(kCreate10ms);
    entry.modify10ms = file.u8(kModify10ms);
    entry.createUtcOffset = file.u8(kCreateUtcOffset);
    entry.modifyUtcOffset = file.u8(kModifyUtcOffset);
    entry.accessUtcOffset = file.u8(kAccessUtcOffset);

    // The set's secondary entries: as many as the file entry claims, but
    // none past the directory's end.
    const std::size_t last = slot + std::min<std::size_t>(file.u8(kSecondaryCount), slots > slot ? slots - slot - 1 : 0);
    std::size_t at = slot + 1;

    const ByteView stream = directory.sub(at * kBytes, kBytes);
    // The stream is used only within the claimed range. Without it, the name entries are looked
    // for right after the file entry.
    if (at <= last && IsStream(stream.u8(kType))) {
        entry.streamType = stream.u8(kType);
        entry.generalFlags = stream.u8(kGeneralFlags);
        entry.nameLength = stream.u8(kNameLength);
        entry.validDataLength = stream.le64(kValidDataLength);
        entry.firstCluster = stream.le32(kFirstCluster);
        entry.dataLength = stream.le64(kDataLength);
        ++at;
    } else {
        // Every stream field is zeroed so an entry reused by the caller keeps nothing from an
        // earlier set.
        entry.streamType = 0;
        entry.generalFlags = 0;
        entry.nameLength = 0;
        entry.validDataLength = 0;
        entry.firstCluster = 0;
        entry.dataLength = 0;
    }

    // Each name entry's characters up to its first zero character; the
    // parts are joined before decoding, so a surrogate pair split between
    // two entries stays one character.
    std::array<BYTE, kMostNameEntries * kCharactersPerName * 2> units{};
    std::size_t unitBytes = 0;
    for (std::size_t taken = 0; at <= last && taken < kMostNameEntries; ++at, ++taken) {
        const ByteView name = directory.sub(at * kBytes, kBytes);
        // A non-name slot ends the names, and the returned slot then points at it.
        if (!IsName(name.u8(kType)))
            break;
        for (std::size_t c = 0; c < kCharactersPerName; ++c) {
            const std::size_t offset = kNameCharacters + 2 * c;
            // A zero character ends only this entry's part; the next name entry is still read.
            if (name.le16(offset) == 0)
                break;
            units[unitBytes++] = name.u8(offset);
            units[unitBytes++] = name.u8(offset + 1);
        }
    }
    // The stream's nameLength is not used here: the name is every unit gathered. A set with a
    // stream and two names at slot 5 returns 8.
    entry.name = CString(DecodeUtf16Le(ByteView(units.data(), unitBytes), 0, unitBytes / 2));
    return at;
}
