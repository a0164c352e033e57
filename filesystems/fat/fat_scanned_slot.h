// What the advanced parse looks for on a volume whose boot sector or tree
// can no longer be trusted: the first sector of an allocation table, and
// 32-byte slots that look like directory entries wherever they lie.
#pragma once

#include "fat_boot_sector.h"

#include "imaging/byte_view.h"
#include "platform/win32/win_types.h"

#include <cstddef>
#include <vector>

// Entries 0 and 1 of a FAT whose media byte is 0xF8: F8 FF FF FF on FAT16;
// F8 FF FF 0F FF FF FF FF on FAT32, or F8 FF FF 0F FF FF FF 0F as mkfs.fat
// writes it. `sector` holds at least 8 bytes.
bool IsFatCandidate(const ByteView& sector, FatWidth width);

// Every byte a short name may hold besides its padding: letters, digits,
// the signs ! # $ % & ' ( ) - @ ^ _ ` { } ~ and every byte above 0x7F (the
// OEM code page's letters, 0xE5 of a deleted entry among them).
bool ShortNameByte(BYTE b);

enum class ScannedSlotKind { None, LongNamePart, DeletedDirectory, LiveDirectory, File };

// The kind of a slot met by the whole-volume scan, or None when it fails
// that kind's tests. Its attribute makes it a folder or a file as in a
// directory walk (a file of any read-only, hidden, system and archive
// bits, a folder of the directory bit with any of them but 0x13), never
// with a reserved bit (0x40, 0x80); byte 12 holds no more than the case
// bits. `clusterCount` is the number of clusters the chosen geometry gives
// the volume: a first cluster must lie below it. FAT32's tests are the
// stricter ones (a file needs a first cluster and a size, and every date
// and time field must be set).
ScannedSlotKind ClassifyScannedSlot(const ByteView& slot, FatWidth width, UINT64 clusterCount);

// FAT32: a volume label, or a recycle-bin folder, that marks where the
// root directory (and so cluster 2) begins when the boot sector is gone.
bool IsDataStartSlot(const ByteView& slot);

// The volume offsets of the slots the scan accepted, in increasing order.
// Each is held as the low 32 bits of its slot number (offset / 32), the
// high bits once for each run of slots that share them: four bytes a slot
// on a volume of any size, where a full offset took eight.
class ScannedSlotList {
public:
    static constexpr std::size_t npos = ~std::size_t{0};

    void Clear();
    // `offset` is a multiple of 32 beyond every offset added before.
    void Add(UINT64 offset);
    std::size_t Size() const { return m_low.size(); }
    bool Empty() const { return m_low.empty(); }
    UINT64 At(std::size_t index) const;
    // The index of `offset`, or npos when it is not in the list.
    std::size_t Find(UINT64 offset) const;

private:
    struct Run {
        UINT32 high = 0;
        std::size_t first = 0;
    };
    std::size_t RunEnd(std::size_t run) const { return run + 1 < m_runs.size() ? m_runs[run + 1].first : m_low.size(); }

    std::vector<UINT32> m_low;
    std::vector<Run> m_runs;
};
