/*
 * Opens a dynamic VHD image and maps its virtual positions through the block allocation table.
 * Open checks the extension and reads the 512 bytes at offset 0 and the dynamic header they point
 * to. It rejects anything but a dynamic disk whose block size is a power of two of at least one
 * sector, then loads the table as big-endian 32-bit entries. MapPosition turns an entry into a
 * file position past that block's sector bitmap; 0xFFFFFFFF marks an unallocated block.
 */
#include "file_read_seek_vhd.h"

#include "app_shared_state.h"
#include "byte_view.h"
#include "edition_identity.h"

#include "platform/win32/message_box.h"

#include <algorithm>
#include <vector>

namespace {
constexpr UINT64 kSector = 512;
constexpr UINT32 kUnallocated = 0xFFFFFFFFu;
constexpr UINT32 kDynamicDisk = 3;

void showVhdBox(const wchar_t* calvetherText, const wchar_t* brunsoltText)
{
    MessageBoxW(nullptr, IsBrunsolt() ? brunsoltText : calvetherText, kProductCaption, MB_ICONINFORMATION);
}

void showNotVhd() { showVhdBox(L"Not a vhd file", L"Not a valid vhd file"); }
} // namespace

bool HasVhdExtension(const CString& path)
{
    if (path.GetLength() <= 3)
        return true;
    return path.Right(3).CompareNoCase(L"vhd") == 0;
}

bool FileReadSeekVHD::Open(const CString& path)
{
    if (!HasVhdExtension(path)) {
        showNotVhd();
        return false;
    }
    blockSize = 0;
    bitmapBytes = 0;
    tableOffset = 0;
    if (!OpenImageFile(path)) {
        showVhdBox(L"Invalid handle ...", L"Invalid handle.");
        return false;
    }

    std::uint8_t footer[512];
    std::size_t got = 0;
    // The view is limited to the bytes actually read, so in a file shorter than 512 bytes the
    // missing fields read as 0 and the signature test fails.
    ReadImageAt(0, footer, sizeof footer, &got);
    const ByteView foot(footer, got);
    const UINT64 headerOffset = foot.be64(16);
    const UINT64 currentSize = foot.be64(48);
    if (!foot.equals(0, "conectix", 8) || foot.be32(60) != kDynamicDisk || headerOffset >= imageFileLength) {
        CloseImageFile();
        showNotVhd();
        return false;
    }

    std::uint8_t header[1024];
    ReadImageAt(headerOffset, header, sizeof header, &got);
    const ByteView head(header, got);
    const UINT64 batOffset = head.be64(16);
    const UINT32 maxEntries = head.be32(28);
    const UINT32 size = head.be32(32);
    const bool powerOfTwo = size != 0 && (size & (size - 1)) == 0;
    // size below 512 is rejected so each block covers at least one sector and bitmapBytes is never
    // 0.
    if (!head.equals(0, "cxsparse", 8) || !powerOfTwo || size < kSector || batOffset >= imageFileLength) {
        CloseImageFile();
        showNotVhd();
        return false;
    }
    blockSize = size;
    // One bit per sector, padded to whole sectors.
    bitmapBytes = static_cast<UINT32>(((size / kSector + 7) / 8 + kSector - 1) / kSector * kSector);
    tableOffset = batOffset;
    AppState().g_diskSectorCount = currentSize / kSector;
    SetDiskSectors(AppState().g_diskSectorCount);

    // Entries the file cannot hold end the table.
    const UINT64 entries = std::min<UINT64>(maxEntries, (imageFileLength - batOffset) / 4);
    std::vector<std::uint8_t> bat(static_cast<std::size_t>(entries) * 4);
    ReadImageAt(batOffset, bat.data(), bat.size());
    blockTable.resize(static_cast<std::size_t>(entries));
    for (std::size_t i = 0; i < blockTable.size(); ++i)
        blockTable[i] = ByteView(bat.data() + i * 4, 4).be32(0);
    tableEntriesRead = entries;
    return true;
}

BlockMappedReader::Run FileReadSeekVHD::MapPosition(UINT64 v)
{
    Run run;
    if (blockSize == 0)
        return run;
    const UINT64 block = v / blockSize;
    if (block >= blockTable.size())
        return run;
    const UINT64 inBlock = v % blockSize;
    run.length = blockSize - inBlock;
    const UINT64 entry = blockTable[static_cast<std::size_t>(block)];
    if (entry == kUnallocated) {
        run.kind = Run::Kind::Unallocated;
        return run;
    }
    run.kind = Run::Kind::Allocated;
    // Entries count sectors. Entry 0x10 with a 512-byte bitmap puts the block's first byte at
    // 0x2000 + 0x200 = 0x2200, plus the offset in the block.
    run.filePosition = entry * kSector + bitmapBytes + inBlock;
    return run;
}
