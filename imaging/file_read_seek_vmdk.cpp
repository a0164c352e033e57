/*
 * Opens a sparse VMDK and maps virtual positions through its grain directory and grain tables.
 * Open reads the sparse header and rejects compressed or oversized layouts. It reads the embedded
 * descriptor when one can be located and loads the whole grain directory; the disk size is applied
 * only after the descriptor parses. MapPosition uses the first and last extent types to choose
 * between sparse and one-to-one mapping. It keeps one grain table at a time in m_grainTable,
 * reloading only when a different directory entry is needed.
 */
#include "file_read_seek_vmdk.h"

#include "app_shared_state.h"
#include "byte_view.h"

#include <algorithm>

namespace {
constexpr UINT64 kSector = 512;
constexpr UINT32 kSparseMagic = 0x564D444Bu; // "KDMV"
constexpr UINT32 kCompressedGrains = 1u << 16;
// The cap lets loadGrainTable's stack buffer of kMaxEntriesPerTable × 4 bytes always hold a whole
// table.
constexpr UINT64 kMaxEntriesPerTable = 512;
} // namespace

bool FileReadSeekVmdk::Open(const CString& path)
{
    descriptorText.clear();
    lastExtentType.Empty();
    descriptor = VmdkDescriptorInfo{};
    sparseHeader.fill(0);
    grainSize = entriesPerGrainTable = sectorsPerGrainTable = grainDirectoryEntries = 0;
    grainDirectory.clear();
    m_loadedTable = 0;
    // A size from an earlier image must not outlive this one.
    AppState().g_diskSectorCount = 0;
    if (!OpenImageFile(path))
        return false;

    ReadImageAt(0, sparseHeader.data(), sparseHeader.size());
    const ByteView head(sparseHeader.data(), sparseHeader.size());
    if (head.le32(0) != kSparseMagic) {
        CloseImageFile();
        return false;
    }
    const UINT64 capacity = head.le64(12);
    grainSize = head.le64(20);
    const UINT64 descriptorOffset = head.le64(28);
    const UINT64 descriptorSize = head.le64(36);
    entriesPerGrainTable = head.le32(44);
    UINT64 directoryOffset = head.le64(48);
    if (directoryOffset == 0)
        directoryOffset = head.le64(56); // no redundant directory: use the primary one
    const UINT32 flags = head.le32(8);
    const UINT16 compression = head.le16(77);
    // Bounding grainSize to 2^24 sectors and the entries to 512 keeps sectorsPerGrainTable at most
    // 2^33, far inside 64 bits.
    if ((flags & kCompressedGrains) != 0 || compression != 0 || grainSize == 0 || grainSize > (1u << 24) ||
        entriesPerGrainTable == 0 || entriesPerGrainTable > kMaxEntriesPerTable) {
        CloseImageFile();
        return false;
    }
    sectorsPerGrainTable = entriesPerGrainTable * grainSize;

    // The descriptor must lie in the file and be of a sane size.
    const UINT64 fileSectors = imageFileLength / kSector;
    UINT64 descriptorAt = 0;
    UINT64 descriptorBytes = 0;
    const bool haveDescriptor =
        LocateVmdkDescriptor(descriptorOffset, descriptorSize, capacity, imageFileLength, descriptorAt, descriptorBytes);
    if (haveDescriptor) {
        descriptorText.resize(static_cast<std::size_t>(descriptorBytes));
        ReadImageAt(descriptorAt, descriptorText.data(), descriptorText.size());
    }

    // The grain directory: one entry per grain table covering the capacity,
    // all of them inside the file.
    grainDirectoryEntries = capacity / sectorsPerGrainTable + (capacity % sectorsPerGrainTable != 0 ? 1 : 0);
    // directoryOffset counts sectors. The first test keeps directoryOffset × 512 below the file
    // length before the subtraction, and the second keeps every 4-byte entry inside the file.
    if (directoryOffset >= fileSectors || grainDirectoryEntries > (imageFileLength - directoryOffset * kSector) / 4) {
        CloseImageFile();
        return false;
    }
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(grainDirectoryEntries) * 4);
    ReadImageAt(directoryOffset * kSector, raw.data(), raw.size());
    grainDirectory.resize(static_cast<std::size_t>(grainDirectoryEntries));
    for (std::size_t i = 0; i < grainDirectory.size(); ++i)
        grainDirectory[i] = ByteView(raw.data() + i * 4, 4).le32(0);

    // Without a descriptor the open still succeeds, but the extents stay empty. MapPosition then
    // maps nothing, and g_diskSectorCount stays at the 0 set above.
    if (!haveDescriptor)
        return true;
    if (!ParseVmdkDescriptor(descriptorText, descriptor))
        return false;
    if (!descriptor.extents.empty())
        lastExtentType = descriptor.extents.back().type;
    AppState().g_diskSectorCount = VmdkTotalSectors(descriptor);
    SetDiskSectors(AppState().g_diskSectorCount);
    return true;
}

bool FileReadSeekVmdk::loadGrainTable(UINT32 directoryEntry)
{
    // m_loadedTable starts at 0. MapPosition never asks for entry 0, because entries below 1 are
    // answered before this call.
    if (m_loadedTable == directoryEntry)
        return true;
    std::uint8_t raw[kMaxEntriesPerTable * 4];
    const std::size_t bytes = static_cast<std::size_t>(entriesPerGrainTable) * 4;
    // A directory entry is the sector number of its grain table in the image file.
    ReadImageAt(static_cast<UINT64>(directoryEntry) * kSector, raw, bytes);
    for (std::size_t i = 0; i < entriesPerGrainTable; ++i)
        m_grainTable[i] = ByteView(raw + i * 4, 4).le32(0);
    m_loadedTable = directoryEntry;
    return true;
}

BlockMappedReader::Run FileReadSeekVmdk::MapPosition(UINT64 v)
{
    Run run;
    if (descriptor.extents.empty())
        return run;
    // The type of either the first or the last extent decides, compared without regard to case.
    const bool sparse = descriptor.extents.front().type.CompareNoCase(L"SPARSE") == 0 ||
                        descriptor.extents.back().type.CompareNoCase(L"SPARSE") == 0;
    if (!sparse) {
        const bool flat = descriptor.extents.front().type.CompareNoCase(L"FLAT") == 0 ||
                          descriptor.extents.back().type.CompareNoCase(L"FLAT") == 0;
        if (!flat)
            return run; // nothing this reader can map
        // A flat image maps each virtual byte to the same file byte. length stays 0, so the run
        // reaches to the end.
        run.kind = v < imageFileLength ? Run::Kind::Allocated : Run::Kind::Unallocated;
        run.filePosition = v;
        return run;
    }
    const UINT64 sector = v / kSector;
    const UINT64 inSector = v % kSector;
    const UINT64 sectorInGrain = sector % grainSize;
    run.kind = Run::Kind::Unallocated;
    // Zeros reach past the grain as far as the tables say, so a walk over
    // a disk that claims far more than its tables cover takes one step.
    const UINT64 directoryIndex = sector / sectorsPerGrainTable;
    if (directoryIndex >= grainDirectory.size())
        return run; // no table covers it: zeros to the end
    const UINT64 inTable = sector % sectorsPerGrainTable;
    const UINT32 directoryEntry = grainDirectory[static_cast<std::size_t>(directoryIndex)];
    // An entry of 0, or one negative when read as signed, means no table, so the rest of this
    // table's span is zeros. Example: grainSize 128 and 512 entries give 65536 sectors per table;
    // sector 65600 has inTable 64, giving (65536 - 64) × 512 - inSector bytes.
    if (static_cast<INT32>(directoryEntry) < 1) {
        run.length = (sectorsPerGrainTable - inTable) * kSector - inSector;
        return run;
    }
    loadGrainTable(directoryEntry);
    const UINT64 tableIndex = inTable / grainSize;
    // Example: grainSize 128 and byte 10 of sector 130 give sectorInGrain 2 and a length of 126 ×
    // 512 - 10 = 64502 bytes.
    run.length = (grainSize - sectorInGrain) * kSector - inSector;
    const UINT32 grainEntry = m_grainTable[static_cast<std::size_t>(tableIndex)];
    if (grainEntry < 2) {
        // 0: unallocated, 1: a zeroed grain; so are the grains after it
        // that the table leaves unallocated.
        for (UINT64 next = tableIndex + 1; next < entriesPerGrainTable && m_grainTable[static_cast<std::size_t>(next)] < 2; ++next)
            run.length += grainSize * kSector;
        return run;
    }
    // A grain entry is the sector number of the grain's first sector in the image file.
    const UINT64 position = (static_cast<UINT64>(grainEntry) + sectorInGrain) * kSector + inSector;
    // A grain starting past the end of the file keeps the Unallocated kind set above and reads as
    // zeros.
    if (position >= imageFileLength)
        return run;
    run.kind = Run::Kind::Allocated;
    run.filePosition = position;
    return run;
}
