/*
 * Reads a VHDX image's layout through a caller-supplied byte source and keeps no state of its own.
 * It reads the header version at 0x10000, then a region table at 0x30000 (or, failing that,
 * 0x40000) to find the BAT and metadata regions by GUID. Next it reads the metadata table at the
 * start of the metadata region and loads three required items, again matched by GUID. Each offset
 * and length is checked against the file or region before it is read, and the block and sector
 * sizes are checked before the layout is accepted.
 */
#include "vhdx_layout.h"

#include "byte_view.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

using Guid = std::array<std::uint8_t, 16>;

// A GUID as the VHDX format stores it: the first three fields little-endian.
constexpr Guid MakeGuid(std::uint32_t a, std::uint16_t b, std::uint16_t c, std::uint64_t d)
{
    Guid g{};
    // For example, a = 0x11223344 is stored as bytes 44 33 22 11, and b and c are likewise stored
    // low byte first, while d is written high byte first into bytes 8 to 15.
    for (int i = 0; i < 4; ++i)
        g[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(a >> (8 * i));
    for (int i = 0; i < 2; ++i) {
        g[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(b >> (8 * i));
        g[static_cast<std::size_t>(6 + i)] = static_cast<std::uint8_t>(c >> (8 * i));
    }
    for (int i = 0; i < 8; ++i)
        g[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(d >> (8 * (7 - i)));
    return g;
}

constexpr Guid kBatRegion = MakeGuid(0x2DC27766, 0xF623, 0x4200, 0x9D64115E9BFD4A08ULL);
constexpr Guid kMetadataRegion = MakeGuid(0x8B7CA206, 0x4790, 0x4B9A, 0xB8FE575F050F886EULL);
constexpr Guid kFileParameters = MakeGuid(0xCAA16737, 0xFA36, 0x4D43, 0xB3B633F0AA44E76BULL);
constexpr Guid kVirtualDiskSize = MakeGuid(0x2FA54224, 0xCD1B, 0x4876, 0xB2115DBED83BF4B8ULL);
constexpr Guid kLogicalSectorSize = MakeGuid(0x8141BF1D, 0xA96F, 0x4709, 0xBA47F233A8FAAB5FULL);

// Both the region table and the metadata table are read as at most this many bytes.
constexpr UINT64 kRegionTableSize = 0x10000;
// For a metadata table with its 32-byte header, 32 + 2047 × 32 = 65,536 bytes fills the 64 KiB
// exactly.
constexpr UINT32 kMaxTableEntries = 2047; // what a 64 KiB table can hold after its header

bool sameGuid(const ByteView& view, std::size_t offset, const Guid& guid)
{
    return view.equals(offset, guid.data(), guid.size());
}

// Subtracts rather than adding offset + length, so a huge length cannot wrap around; for example,
// offset 10, length 5 and file length 12 fail because 5 > 2.
bool inFile(UINT64 offset, UINT64 length, UINT64 fileLength)
{
    return offset <= fileLength && length <= fileLength - offset;
}

struct Region {
    UINT64 offset = 0;
    UINT32 length = 0;
    bool found = false;
};

// Requires the "regi" signature and 2 to 2047 entries that fit in what was read; a short read
// gives a shorter view. For each region GUID the last matching entry wins, and entries with other
// GUIDs are ignored.
bool readRegionTable(const ImageByteSource& source, UINT64 at, UINT64 fileLength, Region& bat, Region& metadata)
{
    std::vector<std::uint8_t> table(kRegionTableSize);
    const std::size_t got = source(at, table.data(), table.size());
    const ByteView view(table.data(), got);
    if (!view.equals(0, "regi", 4))
        return false;
    const UINT32 count = view.le32(8);
    if (count < 2 || count > kMaxTableEntries || !view.has(16, static_cast<std::size_t>(count) * 32))
        return false;
    // Both regions are reset only after the signature and count pass, so a table rejected before
    // this point leaves them as they were.
    bat = Region{};
    metadata = Region{};
    for (UINT32 i = 0; i < count; ++i) {
        const std::size_t entry = 16 + static_cast<std::size_t>(i) * 32;
        Region region;
        region.offset = view.le64(entry + 16);
        region.length = view.le32(entry + 24);
        region.found = true;
        if (sameGuid(view, entry, kBatRegion))
            bat = region;
        else if (sameGuid(view, entry, kMetadataRegion))
            metadata = region;
    }
    // The metadata region must lie wholly inside the file, while the BAT region only has to start
    // inside it.
    return bat.found && metadata.found && inFile(metadata.offset, metadata.length, fileLength) &&
           bat.offset <= fileLength;
}

} // namespace

UINT64 VhdxLayout::ChunkRatio() const
{
    // A zero block size, as in a default layout, gives 0 rather than dividing by zero.
    if (blockSize == 0)
        return 0;
    // For example, 512-byte sectors and 32 MiB blocks give 8,388,608 × 512 / 33,554,432 = 128.
    return (static_cast<UINT64>(1) << 23) * logicalSectorSize / blockSize;
}

bool ReadVhdxLayout(const ImageByteSource& source, UINT64 fileLength, VhdxLayout& layout)
{
    // The layout starts zeroed, but a false return can leave fields that were set before the
    // failing check.
    layout = VhdxLayout{};
    std::uint8_t header[4096];
    const std::size_t headerBytes = source(0x10000, header, sizeof header);
    // Read before any region table is checked, so it is set even when the layout is later
    // rejected.
    layout.headerVersion = ByteView(header, headerBytes).le16(66);

    Region bat;
    Region metadata;
    // The table at 0x40000 is tried only when the one at 0x30000 is rejected.
    if (!readRegionTable(source, 0x30000, fileLength, bat, metadata) &&
        !readRegionTable(source, 0x40000, fileLength, bat, metadata))
        return false;

    // The metadata table is the first 64 KiB of its region; the items lie
    // anywhere in the region and are read one by one.
    std::vector<std::uint8_t> table(std::min<UINT64>(metadata.length, kRegionTableSize));
    const std::size_t got = source(metadata.offset, table.data(), table.size());
    const ByteView view(table.data(), got);
    if (!view.equals(0, "metadata", 8))
        return false;
    const UINT16 count = view.le16(10);
    if (count > kMaxTableEntries || !view.has(32, static_cast<std::size_t>(count) * 32))
        return false;

    // Item offsets are relative to the metadata region, and the item must lie wholly inside the
    // region's declared length and be read in full.
    auto readItem = [&](std::size_t entry, std::uint8_t (&item)[8], std::size_t length) {
        const UINT64 itemOffset = view.le32(entry + 16);
        if (itemOffset > metadata.length || length > metadata.length - itemOffset)
            return false;
        return source(metadata.offset + itemOffset, item, length) == length;
    };
    bool haveParameters = false;
    bool haveSize = false;
    bool haveSectorSize = false;
    for (UINT16 i = 0; i < count; ++i) {
        const std::size_t entry = 32 + static_cast<std::size_t>(i) * 32;
        std::uint8_t item[8] = {};
        // value views the item array, so it sees what readItem writes there.
        const ByteView value(item, sizeof item);
        // An entry whose item cannot be read counts as no match and sets no flag, and a later
        // readable entry with the same GUID overwrites an earlier one.
        if (sameGuid(view, entry, kFileParameters) && readItem(entry, item, 8)) {
            layout.blockSize = value.le32(0);
            layout.fileParameterFlags = value.le32(4);
            haveParameters = true;
        } else if (sameGuid(view, entry, kVirtualDiskSize) && readItem(entry, item, 8)) {
            layout.virtualDiskSize = value.le64(0);
            haveSize = true;
        } else if (sameGuid(view, entry, kLogicalSectorSize) && readItem(entry, item, 4)) {
            layout.logicalSectorSize = value.le32(0);
            haveSectorSize = true;
        }
    }
    if (!haveParameters || !haveSize || !haveSectorSize)
        return false;
    // For example, 0x200000 & 0x1FFFFF is 0, so 2 MiB passes, while 3000 fails.
    const bool powerOfTwo = layout.blockSize != 0 && (layout.blockSize & (layout.blockSize - 1)) == 0;
    if (!powerOfTwo || layout.blockSize < 512)
        return false;
    if (layout.logicalSectorSize != 512 && layout.logicalSectorSize != 4096)
        return false;
    layout.batOffset = bat.offset;
    layout.batLength = bat.length;
    layout.metadataOffset = metadata.offset;
    layout.metadataLength = metadata.length;
    return true;
}
