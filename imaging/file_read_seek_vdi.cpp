/*
 * Reads a VDI header and its block map, then maps virtual positions to image-file runs for
 * BlockMappedReader. Open first resets every table, so a failed open keeps nothing from an earlier
 * image. It reads the fixed header through ByteView, publishes the disk size, and loads one
 * little-endian 32-bit entry per block. MapPosition finds a position's block and turns that
 * block's entry into data offset + entry × block size + offset in block.
 */
#include "file_read_seek_vdi.h"

#include "app_shared_state.h"
#include "byte_view.h"
#include "edition_identity.h"

#include "platform/win32/message_box.h"

#include <algorithm>

namespace {
constexpr UINT32 kUnallocated = 0xFFFFFFFFu;
}

bool FileReadSeekVdi::Open(const CString& path)
{
    blockMap.clear();
    mapEntriesRead = 0;
    mapEntryCount = 0;
    header.fill(0);
    m_blockSize = 0;
    m_dataOffset = 0;
    sectorsPerBlock = 0;
    if (!OpenImageFile(path)) {
        MessageBoxW(nullptr, IsBrunsolt() ? L"Invalid handle." : L"Invalid handle ...", kProductCaption,
                    MB_ICONINFORMATION);
        return false;
    }
    ReadImageAt(0, header.data(), header.size());
    const ByteView view(header.data(), header.size());
    const UINT32 headerSize = view.le32(0x48);
    const UINT32 mapOffset = view.le32(0x154);
    const UINT64 diskSize = view.le64(0x170);
    const UINT32 blockSize = view.le32(0x178);
    const UINT32 blocks = view.le32(0x180);
    const UINT32 allocated = view.le32(0x184);

    // The size is published and applied before the checks below, so a header those checks reject
    // still sets the shared sector count.
    AppState().g_diskSectorCount = diskSize / 512;
    SetDiskSectors(AppState().g_diskSectorCount);
    if (diskSize == 0 || headerSize == 0 || allocated == 0 || blockSize == 0)
        return false;

    // The map holds no more entries than the file can supply.
    const UINT64 available = mapOffset < imageFileLength ? (imageFileLength - mapOffset) / 4 : 0;
    // Example: a map at 0x200 in a 4096-byte file has room for (4096 - 512) / 4 = 896 entries. A
    // header claiming 4096 blocks therefore loads 896, and later blocks map as Beyond.
    mapEntryCount = std::min<UINT64>(blocks, available);
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(mapEntryCount) * 4);
    ReadImageAt(mapOffset, raw.data(), raw.size());
    blockMap.resize(static_cast<std::size_t>(mapEntryCount));
    for (std::size_t i = 0; i < blockMap.size(); ++i)
        blockMap[i] = ByteView(raw.data() + i * 4, 4).le32(0);
    mapEntriesRead = mapEntryCount;
    m_blockSize = blockSize;
    m_dataOffset = view.le32(0x158);
    sectorsPerBlock = blockSize / 512;
    return true;
}

BlockMappedReader::Run FileReadSeekVdi::MapPosition(UINT64 v)
{
    Run run;
    if (m_blockSize == 0)
        return run;
    const UINT64 block = v / m_blockSize;
    if (block >= blockMap.size())
        return run;
    const UINT64 inBlock = v % m_blockSize;
    run.length = m_blockSize - inBlock;
    const UINT64 entry = blockMap[static_cast<std::size_t>(block)];
    UINT64 position = 0;
    // If forming the position overflows, the block is treated as unallocated instead of wrapping
    // to a small position.
    if (entry == kUnallocated || __builtin_mul_overflow(entry, static_cast<UINT64>(m_blockSize), &position) ||
        __builtin_add_overflow(position, static_cast<UINT64>(m_dataOffset) + inBlock, &position) ||
        position >= imageFileLength) {
        // Unallocated, or a block the file does not hold: zeros.
        run.kind = Run::Kind::Unallocated;
        return run;
    }
    run.kind = Run::Kind::Allocated;
    run.filePosition = position;
    return run;
}
