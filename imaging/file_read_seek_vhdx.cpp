#include "file_read_seek_vhdx.h"

#include "app_shared_state.h"
#include "vhdx_layout.h"

#include "platform/win32/huge_pages.h"
#include "platform/win32/message_box.h"

#include <algorithm>
#include <vector>

namespace {
constexpr UINT64 kSector = 512;
// BAT entries are read in slices so a large table never needs a second
// copy of itself in memory.
constexpr std::size_t kBatSliceEntries = 1u << 16;
} // namespace

bool HasVhdxExtension(const CString& path)
{
    if (path.GetLength() <= 3)
        return true;
    return path.Right(4).CompareNoCase(L"vhdx") == 0;
}

bool FileReadSeekVHDX::Open(const CString& path)
{
    if (!HasVhdxExtension(path)) {
        AfxMessageBox(L"not a vhd file");
        return false;
    }
    sectorsPerBlock = 0;
    if (!OpenImageFile(path)) {
        AfxMessageBox(L"invalid handle ...");
        return false;
    }

    VhdxLayout layout;
    const ImageByteSource source = [this](UINT64 offset, void* buffer, std::size_t length) {
        std::size_t got = 0;
        ReadImageAt(offset, buffer, length, &got);
        return got;
    };
    if (!ReadVhdxLayout(source, imageFileLength, layout)) {
        CloseImageFile();
        AfxMessageBox(L"Region entry corrupt");
        return false;
    }

    sectorsPerBlock = layout.blockSize / kSector;
    const UINT64 chunkRatio = layout.ChunkRatio();
    AppState().g_diskSectorCount = layout.virtualDiskSize / kSector;
    SetDiskSectors(AppState().g_diskSectorCount);

    // Only the entries the file holds are taken: a BAT region that runs past
    // the end of a damaged image ends the table there, and positions past it
    // read as zeros with a failed result.
    const UINT64 available = layout.batOffset < imageFileLength ? imageFileLength - layout.batOffset : 0;
    const UINT64 entries = std::min<UINT64>((static_cast<UINT64>(layout.batLength) + 7) / 8, available / 8);
    blockTable.reserve(static_cast<std::size_t>(entries - entries / (chunkRatio + 1)));
    // Both are written from start to end: backed at once rather than a
    // fault per page.
    PrefaultPages(blockTable.data(), blockTable.capacity() * sizeof(UINT64));
    std::vector<std::uint8_t> slice;
    slice.reserve(static_cast<std::size_t>(std::min<UINT64>(kBatSliceEntries, entries)) * 8);
    PrefaultPages(slice.data(), slice.capacity());
    UINT64 counter = 0;
    for (UINT64 first = 0; first < entries; first += kBatSliceEntries) {
        const std::size_t count = static_cast<std::size_t>(std::min<UINT64>(kBatSliceEntries, entries - first));
        slice.resize(count * 8);
        ReadImageAt(layout.batOffset + first * 8, slice.data(), slice.size());
        for (std::size_t i = 0; i < count; ++i) {
            ++counter;
            if (counter > chunkRatio) {
                // A sector-bitmap entry sits after every chunk-ratio payload entries.
                counter = 0;
                continue;
            }
            UINT64 entry = 0;
            for (int b = 7; b >= 0; --b)
                entry = (entry << 8) | slice[i * 8 + static_cast<std::size_t>(b)];
            blockTable.push_back((entry >> 20) * 2048);
        }
    }
    return true;
}

BlockMappedReader::Run FileReadSeekVHDX::MapPosition(UINT64 v)
{
    Run run;
    if (sectorsPerBlock == 0)
        return run;
    const UINT64 blockBytes = static_cast<UINT64>(sectorsPerBlock) * kSector;
    const UINT64 block = v / blockBytes;
    if (block >= blockTable.size())
        return run;
    const UINT64 inBlock = v % blockBytes;
    run.length = blockBytes - inBlock;
    const UINT64 entry = blockTable[static_cast<std::size_t>(block)];
    // A payload offset past the end of the file reads as zeros.
    if (entry == 0 || entry >= imageFileLength / kSector) {
        run.kind = Run::Kind::Unallocated;
        return run;
    }
    run.kind = Run::Kind::Allocated;
    run.filePosition = entry * kSector + inBlock;
    return run;
}
