// Corrupted copies of the fixture images: every hostile header makes Open
// fail with the reader's message (or open with tables bounded by the
// file), never a crash, a hang or a huge allocation.
#include "reader_kinds.h"
#include "support/fixtures.h"

#include "imaging/app_shared_state.h"
#include "platform/win32/message_box.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes value low byte first into width bytes starting at at; at() throws std::out_of_range if a
// patch reaches past the fixture, so a wrong offset fails the test instead of writing outside the
// vector.
void putLe(Bytes& b, std::size_t at, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        b.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> (8 * i));
}

// Big-endian counterpart, used for the VHD fields: for width 4 and value 2, the bytes written are
// 00 00 00 02.
void putBe(Bytes& b, std::size_t at, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        b.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> (8 * (width - 1 - i)));
}

// Reads four bytes little-endian; each byte is widened to 32 bits before shifting, so the shift by
// 24 is done on an unsigned value rather than a promoted int.
std::uint32_t getLe32(const Bytes& b, std::size_t at)
{
    return static_cast<std::uint32_t>(b.at(at)) | static_cast<std::uint32_t>(b.at(at + 1)) << 8 |
           static_cast<std::uint32_t>(b.at(at + 2)) << 16 | static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}

// Joins two 32-bit reads, low word first, into one 64-bit little-endian value.
std::uint64_t getLe64(const Bytes& b, std::size_t at)
{
    return getLe32(b, at) | static_cast<std::uint64_t>(getLe32(b, at + 4)) << 32;
}

// VHDX helpers: the region tables at 0x30000 and 0x40000 and the entry of
// the region or metadata item whose GUID starts with the given word.
constexpr std::size_t kRegionTables[] = {0x30000, 0x40000};
// regionEntry and metadataItem compare only the first 32-bit word of each GUID against these
// constants.
constexpr std::uint32_t kBatGuid = 0x2DC27766;
constexpr std::uint32_t kMetadataGuid = 0x8B7CA206;
constexpr std::uint32_t kFileParametersGuid = 0xCAA16737;
constexpr std::uint32_t kLogicalSectorGuid = 0x8141BF1D;

// Reads the entry count at table + 8, then tests the 32-byte entries that start at table + 16 and
// returns the first whose leading word matches; entry i lies at table + 16 + 32·i, so entry 2 of
// the table at 0x30000 sits at 0x30050. Throws when nothing matches, which fails the case doing
// the patching.
std::size_t regionEntry(const Bytes& b, std::size_t table, std::uint32_t guid)
{
    const std::uint32_t count = getLe32(b, table + 8);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = table + 16 + i * 32;
        if (getLe32(b, entry) == guid)
            return entry;
    }
    throw std::runtime_error("region not found");
}

// Finds the metadata region through the first region table only (the region's file offset is read
// at entry + 16). It takes the item count from the upper 16 bits of the word at region + 8 and
// walks 32-byte item entries from region + 32. It returns the region start plus the item's offset,
// read at entry + 16, so the result points at the item's data rather than at its entry.
std::size_t metadataItem(const Bytes& b, std::uint32_t guid)
{
    const std::size_t region = static_cast<std::size_t>(getLe64(b, regionEntry(b, 0x30000, kMetadataGuid) + 16));
    const std::uint16_t count = static_cast<std::uint16_t>(getLe32(b, region + 8) >> 16);
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::size_t entry = region + 32 + i * 32u;
        if (getLe32(b, entry) == guid)
            return region + getLe32(b, entry + 16);
    }
    throw std::runtime_error("item not found");
}

// Applies the same patch to both region tables; VhdxFirstRegionTableOnly, which corrupts only the
// first table and still opens, shows why most VHDX rows must hit both.
void forBothRegionTables(const std::function<void(std::size_t)>& patch)
{
    for (const std::size_t table : kRegionTables)
        patch(table);
}

// One hostile image: fixture names the source file, patch corrupts its bytes, opens is the result
// Open must return, and message is the one box text expected.
struct HostileCase {
    const char* name;
    const char* fixture;
    std::function<void(Bytes&)> patch;
    bool opens;
    const wchar_t* message; // nullptr: no box
};

// Lets gtest print a case by its name instead of dumping the struct, which holds a std::function.
void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class HostileHeaderTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileHeaderTest, FailsCleanlyOrStaysBounded)
{
    ASSERT_FALSE(fixtures::Ensure("disk_images.sh").empty());
    const auto& c = GetParam();
    Bytes bytes = fixtures::ReadFileBytes(fixtures::Path(c.fixture));
    ASSERT_FALSE(bytes.empty());
    c.patch(bytes);
    fixtures::TempDir dir("hostile");
    // The copy keeps the fixture's extension, so the path handed to ReaderForName ends the same
    // way as the original.
    const std::string ext = std::string(c.fixture).substr(std::string(c.fixture).rfind('.'));
    const std::string path = dir / (std::string("image") + ext);
    fixtures::WriteFileBytes(path, bytes);

    SetCurrentEdition(Edition::Calvether);
    // Clearing the recorded boxes immediately before Open makes the check below count only boxes
    // raised by this case.
    ClearRecordedMessageBoxes();
    auto reader = ReaderForName(path);
    EXPECT_EQ(reader->Open(CString(path.c_str())), c.opens);
    const auto boxes = RecordedMessageBoxes();
    // A null message means any box fails the case; otherwise exactly one box with exactly that
    // text is required.
    if (c.message == nullptr) {
        EXPECT_TRUE(boxes.empty());
    } else {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.message);
    }
    // Whatever happened, the tables are no larger than the file, and a walk
    // over the disk ends.
    EXPECT_LE(reader->blockTable.size(), bytes.size() / 4 + 1);
    // Sixty-four reads of 64 KiB from offset 0 cover up to 4 MiB of the disk whether or not Open
    // succeeded; their results are ignored, and only a crash or a hang would fail here.
    std::vector<std::uint8_t> buffer(1 << 16);
    reader->Seek(0, 0);
    for (int i = 0; i < 64; ++i)
        reader->Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
}

// Each row changes one field of a fixture. VHD rows patch the footer copy at byte 0 and the
// dynamic header at byte 512, while VHDX rows locate their fields through the region tables and
// metadata instead of fixed offsets.
const HostileCase kCases[] = {
    // VHDX
    {"VhdxBothRegionSignatures", "small.vhdx", [](Bytes& b) { forBothRegionTables([&](std::size_t t) { b.at(t) = 'x'; }); },
     false, L"Region entry corrupt"},
    {"VhdxFirstRegionTableOnly", "small.vhdx", [](Bytes& b) { b.at(0x30000) = 'x'; }, true, nullptr},
    {"VhdxHugeRegionCount", "small.vhdx",
     [](Bytes& b) { forBothRegionTables([&](std::size_t t) { putLe(b, t + 8, 0xFFFFFFFFu, 4); }); }, false,
     L"Region entry corrupt"},
    {"VhdxOneRegion", "small.vhdx", [](Bytes& b) { forBothRegionTables([&](std::size_t t) { putLe(b, t + 8, 1, 4); }); },
     false, L"Region entry corrupt"},
    {"VhdxMetadataSignature", "small.vhdx",
     [](Bytes& b) { b.at(static_cast<std::size_t>(getLe64(b, regionEntry(b, 0x30000, kMetadataGuid) + 16))) = 'x'; }, false,
     L"Region entry corrupt"},
    {"VhdxMetadataPastFile", "small.vhdx",
     [](Bytes& b) {
         // The metadata offset becomes 2^62 in both tables; each table's own metadata entry is
         // looked up, so neither copy still points inside the file.
         forBothRegionTables([&](std::size_t t) { putLe(b, regionEntry(b, t, kMetadataGuid) + 16, 1ULL << 62, 8); });
     },
     false, L"Region entry corrupt"},
    {"VhdxBatPastFile", "small.vhdx",
     [](Bytes& b) { forBothRegionTables([&](std::size_t t) { putLe(b, regionEntry(b, t, kBatGuid) + 16, 1ULL << 62, 8); }); },
     false, L"Region entry corrupt"},
    {"VhdxHugeBatLength", "small.vhdx",
     [](Bytes& b) { forBothRegionTables([&](std::size_t t) { putLe(b, regionEntry(b, t, kBatGuid) + 24, 0xFFFFFFFFu, 4); }); },
     true, nullptr},
    {"VhdxBlockSizeZero", "small.vhdx", [](Bytes& b) { putLe(b, metadataItem(b, kFileParametersGuid), 0, 4); }, false,
     L"Region entry corrupt"},
    {"VhdxBlockSizeNotPowerOfTwo", "small.vhdx", [](Bytes& b) { putLe(b, metadataItem(b, kFileParametersGuid), 1000000, 4); },
     false, L"Region entry corrupt"},
    {"VhdxBlockSizeBelowSector", "small.vhdx", [](Bytes& b) { putLe(b, metadataItem(b, kFileParametersGuid), 256, 4); },
     false, L"Region entry corrupt"},
    {"VhdxLogicalSectorSizeZero", "small.vhdx", [](Bytes& b) { putLe(b, metadataItem(b, kLogicalSectorGuid), 0, 4); }, false,
     L"Region entry corrupt"},
    {"VhdxCutInRegionTable", "small.vhdx", [](Bytes& b) { b.resize(0x30000 + 100); }, false, L"Region entry corrupt"},
    // VHD
    {"VhdFooterCookie", "small.vhd", [](Bytes& b) { b.at(0) = 'x'; }, false, L"Not a vhd file"},
    {"VhdFixedDiskType", "small.vhd", [](Bytes& b) { putBe(b, 60, 2, 4); }, false, L"Not a vhd file"},
    {"VhdHeaderCookie", "small.vhd", [](Bytes& b) { b.at(512) = 'x'; }, false, L"Not a vhd file"},
    {"VhdHeaderOffsetPastFile", "small.vhd", [](Bytes& b) { putBe(b, 16, 1ULL << 60, 8); }, false, L"Not a vhd file"},
    {"VhdBlockSizeZero", "small.vhd", [](Bytes& b) { putBe(b, 512 + 32, 0, 4); }, false, L"Not a vhd file"},
    {"VhdBlockSizeNotPowerOfTwo", "small.vhd", [](Bytes& b) { putBe(b, 512 + 32, 3 << 20, 4); }, false, L"Not a vhd file"},
    {"VhdTablePastFile", "small.vhd", [](Bytes& b) { putBe(b, 512 + 16, 1ULL << 60, 8); }, false, L"Not a vhd file"},
    {"VhdHugeEntryCount", "small.vhd", [](Bytes& b) { putBe(b, 512 + 28, 0xFFFFFFFFu, 4); }, true, nullptr},
    {"VhdCutAfterHeader", "small.vhd", [](Bytes& b) { b.resize(1536 + 8); }, true, nullptr},
    // VDI
    {"VdiDiskSizeZero", "small.vdi", [](Bytes& b) { putLe(b, 0x170, 0, 8); }, false, nullptr},
    {"VdiBlockSizeZero", "small.vdi", [](Bytes& b) { putLe(b, 0x178, 0, 4); }, false, nullptr},
    {"VdiHeaderSizeZero", "small.vdi", [](Bytes& b) { putLe(b, 0x48, 0, 4); }, false, nullptr},
    {"VdiNoAllocatedBlocks", "small.vdi", [](Bytes& b) { putLe(b, 0x184, 0, 4); }, false, nullptr},
    {"VdiHugeBlockCount", "small.vdi", [](Bytes& b) { putLe(b, 0x180, 0xFFFFFFFFu, 4); }, true, nullptr},
    {"VdiMapPastFile", "small.vdi", [](Bytes& b) { putLe(b, 0x154, 0xFFFFFFF0u, 4); }, true, nullptr},
    {"VdiHugeDataOffset", "small.vdi", [](Bytes& b) { putLe(b, 0x158, 0xFFFFFFF0u, 4); }, true, nullptr},
    // VMDK
    {"VmdkMagic", "small.vmdk", [](Bytes& b) { b.at(0) = 'x'; }, false, nullptr},
    {"VmdkGrainSizeZero", "small.vmdk", [](Bytes& b) { putLe(b, 20, 0, 8); }, false, nullptr},
    {"VmdkNoGrainTableEntries", "small.vmdk", [](Bytes& b) { putLe(b, 44, 0, 4); }, false, nullptr},
    {"VmdkTooManyGrainTableEntries", "small.vmdk", [](Bytes& b) { putLe(b, 44, 513, 4); }, false, nullptr},
    {"VmdkHugeCapacity", "small.vmdk", [](Bytes& b) { putLe(b, 12, 1ULL << 62, 8); }, false, nullptr},
    {"VmdkCompressedGrains", "small.vmdk", [](Bytes& b) { putLe(b, 8, getLe32(b, 8) | (1u << 16), 4); }, false, nullptr},
    {"VmdkDirectoryPastFile", "small.vmdk",
     [](Bytes& b) {
         // Both directory offsets in the header, at bytes 48 and 56, move to sector 2^40 together,
         // so neither the directory nor its redundant copy lies in the file.
         putLe(b, 48, 1ULL << 40, 8);
         putLe(b, 56, 1ULL << 40, 8);
     },
     false, nullptr},
    {"VmdkNoCreateType", "small.vmdk",
     [](Bytes& b) {
         // Overwrites the seventh character of the first "createType" in the file, turning the key
         // into "createXype", so the descriptor no longer has that key.
         const std::string key = "createType";
         auto it = std::search(b.begin(), b.end(), key.begin(), key.end());
         ASSERT_NE(it, b.end());
         *(it + 6) = 'X';
     },
     false, nullptr},
    {"VmdkGrainTablesPastFile", "small.vmdk",
     [](Bytes& b) {
         // Point every directory entry far outside the file.
         const auto gd = static_cast<std::size_t>(getLe64(b, 48)) * 512;
         // Writes 0x7FFFFFF0 into the first two 4-byte entries of the directory whose sector is
         // read from offset 48; the row still expects Open to succeed, with the tables bounded by
         // the file.
         for (std::size_t i = 0; i < 2; ++i)
             putLe(b, gd + i * 4, 0x7FFFFFF0u, 4);
     },
     true, nullptr},
};

// Test names come from each row's name, so a failure names the corruption that caused it.
INSTANTIATE_TEST_SUITE_P(Headers, HostileHeaderTest, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
