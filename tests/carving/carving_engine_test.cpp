// The carving engine over disks held in memory: what it lists for each
// rule of the scan, by a table of small disks.
#include "carving/default_file_settings.h"
#include "carving/my_jpg.h"
#include "support/memory_disk_reader.h"

#include "platform/win32/message_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// One window of the scan, as the cases use it: starts at kMiB - kSector and at kMiB fall in
// different windows.
constexpr UINT64 kMiB = 1 << 20;
// Every rule here is about sectors: starts and ends count only on a sector's boundaries.
constexpr UINT64 kSector = 512;

// One carve type as the cases write it, turned into a SettingsRecord by RecordOf. The cases fill
// it with positional braces, so the order of the fields below is part of every case. Moving a
// field would silently shift their meaning.
struct Type {
    std::vector<BYTE> start;
    // Empty means no end signature; such a type is listed at maxSize, as the plain cases show.
    std::vector<BYTE> end = {};
    // Becomes the record's approxSize. The cases show a size above it is cut to it, and with 0 no
    // left-over start is listed.
    INT64 maxSize = 0;
    // Above one sector it jumps whole sectors past a start; one sector or less steps just one, per
    // the skip cases.
    INT64 skipSize = 0;
    // -1 with a width of 0 means no size field. With a width but no offset, the value counts as 0
    // and nothing is listed.
    INT32 sizeFieldOffset = -1;
    INT32 sizeFieldBytes = 0;
    // Where in the sector the start signature must begin, e.g. 4 puts it at byte 4 of a sector.
    std::uint16_t startSigOffset = 0;
    const wchar_t* category = L"Kind";
    // Bytes before what the size field counts.
    INT32 headerSize = 0;
};

// Every record gets the extension "bin" (3 units), so cases tell types apart only by index and
// category. Lengths and index are cut to BYTE: with 300 types, type 299 gets index 43. The
// many-types test relies on that to show the engine keeps its own index.
SettingsRecord RecordOf(const Type& type, std::size_t index)
{
    SettingsRecord record;
    // The field is filled up to kExtensionUnits; extLen records how many of them hold the
    // extension.
    StoreUtf16Field(L"bin", record.ext.data(), kExtensionUnits);
    record.extLen = 3;
    StoreUtf16Field(type.category, record.category.data(), kCategoryUnits);
    record.startLen = static_cast<BYTE>(type.start.size());
    std::copy(type.start.begin(), type.start.end(), record.startSig.begin());
    record.endLen = static_cast<BYTE>(type.end.size());
    std::copy(type.end.begin(), type.end.end(), record.endSig.begin());
    record.approxSize = type.maxSize;
    record.skipSize = type.skipSize;
    record.sizeFieldOffset = type.sizeFieldOffset;
    record.sizeFieldBytes = type.sizeFieldBytes;
    record.startSigOffset = type.startSigOffset;
    record.headerSize = type.headerSize;
    record.index = static_cast<BYTE>(index);
    return record;
}

// Bytes put on the disk at a byte offset.
struct Put {
    UINT64 at;
    std::vector<BYTE> bytes;
};

// A listed file reduced to what the cases compare. The defaulted == compares all three fields, so
// EXPECT_EQ on vectors checks listing order as well.
struct Found {
    std::size_t type;
    UINT64 start;
    UINT64 size;
    bool operator==(const Found&) const = default;
};

// Lets gtest print Found values in failure messages instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Found& f)
{
    return out << "{type " << f.type << ", start " << f.start << ", size " << f.size << "}";
}

// Least significant byte first, e.g. 5000 (0x1388) gives {0x88, 0x13, 0x00, 0x00}.
std::vector<BYTE> LE32(std::uint32_t value)
{
    return {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
            static_cast<BYTE>(value >> 24)};
}

// Joins the parts in argument order, e.g. Concat({bm, LE32(100)}) is "BM" followed by {100, 0, 0,
// 0}.
std::vector<BYTE> Concat(std::initializer_list<std::vector<BYTE>> parts)
{
    std::vector<BYTE> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Scans a disk of `diskBytes` bytes (the reader holds `storedBytes` of
// them, all when 0) and gives what was listed, in listing order.
std::vector<Found> Scan(const std::vector<Type>& types, const std::vector<Put>& puts, UINT64 diskBytes,
                        UINT64 storedBytes = 0, myJpg* engineOut = nullptr)
{
    // Zero-filled, so only the puts hold non-zero bytes and no stray signature can appear.
    std::vector<std::uint8_t> disk(storedBytes != 0 ? storedBytes : diskBytes, 0);
    for (const Put& put : puts) {
        // Reports a put that runs past the stored bytes.
        EXPECT_LE(put.at + put.bytes.size(), disk.size());
        std::memcpy(disk.data() + put.at, put.bytes.data(), put.bytes.size());
    }
    MemoryDiskReader reader(disk);
    myJpg local;
    // A caller's engine lets a test read state left after the scan, such as categoryCounts.
    myJpg& engine = engineOut != nullptr ? *engineOut : local;
    // Types are added in vector order, so index i is the load order that "the first type in load
    // order wins" depends on.
    for (std::size_t i = 0; i < types.size(); ++i)
        engine.AddSettingsRecord(RecordOf(types[i], i));
    engine.reader = &reader;
    // May exceed the stored bytes, as the short-read test does to make the last read come back
    // short.
    engine.diskBytes = static_cast<INT64>(diskBytes);
    EXPECT_TRUE(engine.RunRawScan());
    std::vector<Found> found;
    for (const FoundFile& file : engine.foundFiles)
        found.push_back({file.typeIndex, file.start, file.size});
    // The reader is local to this call, and a caller's engine outlives it, so the pointer is
    // cleared.
    engine.reader = nullptr;
    return found;
}

const std::vector<BYTE> kJpegStart = {0xFF, 0xD8, 0xFF};
const std::vector<BYTE> kJpegEnd = {0xFF, 0xD9};
// maxSize of 1 MiB, so a JPEG with no end reaches the volume's end in a 1 MiB volume.
const Type kJpeg{kJpegStart, kJpegEnd, 1 << 20};

// One row of a table: name labels failures through SCOPED_TRACE, and expected lists files in
// listing order.
struct Case {
    const char* name;
    std::vector<Type> types;
    std::vector<Put> puts;
    UINT64 diskBytes;
    std::vector<Found> expected;
};

// Each row builds its own small disk and scans it alone, so the rows do not affect one another.
TEST(CarvingEngine, ListsWhatEachRuleOfTheScanFinds)
{
    // A two-byte start, no end and maxSize 1000: each start found is listed at exactly 1000 bytes
    // unless the volume ends first.
    const Type plain{{0xAB, 0xCD}, {}, 1000};
    // "BM" with a 4-byte size at byte 2 and maxSize 1 MiB. The listed size is still maxSize cut at
    // the volume's end; the size field only decides where the scan resumes. A size of 5000 at
    // sector 10 reaches byte 10245, so the start at sector 15 is passed and the one at sector 20
    // is found.
    const Type sized{{0x42, 0x4D}, {}, static_cast<INT64>(kMiB), 0, 2, 4};
    const std::vector<BYTE> bm = {0x42, 0x4D};
    // Worked end: a JPEG start at sector 100 and an end at sector 140 give 40 * 512 + 2 + 1 =
    // 20483 bytes, one past the end signature. Left-over starts at sectors 10, 20 and 50 come out
    // newest first. 50 gets 1048576 - 25600, 20 reaches the next start plus one (15361), and 10
    // gets 5121. With headerSize 8, a size of 1532 ends at byte 1539, inside sector 3, so sector
    // 3's start is passed.
    const Case cases[] = {
        {"a start in the last sector of a window", {plain}, {{kMiB - kSector, {0xAB, 0xCD}}}, 2 * kMiB,
         {{0, kMiB - kSector, 1000}}},
        {"an end at the start of a sector closes the start",
         {kJpeg}, {{100 * kSector, kJpegStart}, {140 * kSector, kJpegEnd}}, kMiB,
         {{0, 100 * kSector, 40 * kSector + 2 + 1}}},
        {"a size above maxSize becomes maxSize",
         {Type{kJpegStart, kJpegEnd, 1000}}, {{100 * kSector, kJpegStart}, {140 * kSector, kJpegEnd}}, kMiB,
         {{0, 100 * kSector, 1000}}},
        {"an end inside a sector is no end",
         {kJpeg}, {{100 * kSector, kJpegStart}, {140 * kSector + 7, kJpegEnd}}, kMiB,
         {{0, 100 * kSector, kMiB - 100 * kSector}}},
        {"an end without a start lists nothing", {kJpeg}, {{140 * kSector, kJpegEnd}}, kMiB, {}},
        {"the end closes the newer of two starts; the older is listed after the scan",
         {Type{kJpegStart, kJpegEnd, 6000}},
         {{10 * kSector, kJpegStart}, {20 * kSector, kJpegStart}, {30 * kSector, kJpegEnd}}, kMiB,
         {{0, 20 * kSector, 10 * kSector + 3}, {0, 10 * kSector, 6000}}},
        {"with maxSize 0 no left-over start is listed",
         {Type{kJpegStart, kJpegEnd, 0}},
         {{10 * kSector, kJpegStart}, {20 * kSector, kJpegStart}, {30 * kSector, kJpegEnd}}, kMiB,
         {{0, 20 * kSector, 10 * kSector + 3}}},
        {"left-over starts reach the next start, the newest gets maxSize up to the volume's end",
         {kJpeg}, {{10 * kSector, kJpegStart}, {20 * kSector, kJpegStart}, {50 * kSector, kJpegStart}}, kMiB,
         {{0, 50 * kSector, kMiB - 50 * kSector}, {0, 20 * kSector, 30 * kSector + 1},
          {0, 10 * kSector, 10 * kSector + 1}}},
        {"the newest left-over start gets maxSize where the volume holds it",
         {kJpeg}, {{10 * kSector, kJpegStart}}, 3 * kMiB, {{0, 10 * kSector, kMiB}}},
        {"a skip of 2 MiB passes the rest of the window",
         {Type{{0xAB, 0xCD}, {}, 1000, 2 * static_cast<INT64>(kMiB)}},
         {{0x1000, {0xAB, 0xCD}}, {0x8000, {0xAB, 0xCD}}, {kMiB, {0xAB, 0xCD}}, {kMiB + 0x200, {0xAB, 0xCD}}},
         3 * kMiB, {{0, 0x1000, 1000}, {0, kMiB, 1000}}},
        {"a skip of whole sectors", {Type{{0xAB, 0xCD}, {}, 1000, 2 * kSector + 100}},
         {{0, {0xAB, 0xCD}}, {kSector, {0xAB, 0xCD}}, {2 * kSector, {0xAB, 0xCD}}}, kMiB,
         {{0, 0, 1000}, {0, 2 * kSector, 1000}}},
        {"a skip of one sector or less steps one sector", {Type{{0xAB, 0xCD}, {}, 1000, 100}},
         {{0, {0xAB, 0xCD}}, {kSector, {0xAB, 0xCD}}}, kMiB, {{0, 0, 1000}, {0, kSector, 1000}}},
        {"a size field passes the file it sizes",
         {sized},
         {{10 * kSector, Concat({bm, LE32(5000)})}, {15 * kSector, Concat({bm, LE32(100)})},
          {20 * kSector, Concat({bm, LE32(100)})}},
         kMiB, {{0, 10 * kSector, kMiB - 10 * kSector}, {0, 20 * kSector, kMiB - 20 * kSector}}},
        {"a size above maxSize lists nothing",
         {sized}, {{10 * kSector, Concat({bm, LE32(2 * kMiB)})}, {11 * kSector, Concat({bm, LE32(100)})}}, kMiB,
         {{0, 11 * kSector, kMiB - 11 * kSector}}},
        {"only a 4-byte size field lists",
         {Type{{0x42, 0x4D}, {}, static_cast<INT64>(kMiB), 0, 2, 2}}, {{10 * kSector, Concat({bm, LE32(100)})}}, kMiB,
         {}},
        {"a size reaching into a later window resumes at the sector after the file, in the window it ends in",
         {Type{{0x42, 0x4D}, {}, 4 * static_cast<INT64>(kMiB), 0, 2, 4}},
         {{0, Concat({bm, LE32(kMiB + kMiB / 2)})}, {kMiB + 0x1000, Concat({bm, LE32(100)})},
          {kMiB + kMiB / 2, Concat({bm, LE32(100)})}, {2 * kMiB + 0x1000, Concat({bm, LE32(100)})}},
         4 * kMiB,
         {{0, 0, 4 * kMiB}, {0, kMiB + kMiB / 2, 3 * kMiB - kMiB / 2}, {0, 2 * kMiB + 0x1000, 2 * kMiB - 0x1000}}},
        {"a size ending on a sector's end: the next file may start right behind it",
         {sized}, {{0, Concat({bm, LE32(10 * kSector)})}, {10 * kSector, Concat({bm, LE32(100)})}}, kMiB,
         {{0, 0, kMiB}, {0, 10 * kSector, kMiB - 10 * kSector}}},
        {"a header the size does not count lengthens the file",
         {Type{{0x42, 0x4D}, {}, static_cast<INT64>(kMiB), 0, 2, 4, 0, L"Kind", 8}},
         {{0, Concat({bm, LE32(3 * kSector - 4)})}, {3 * kSector, Concat({bm, LE32(100)})},
          {4 * kSector, Concat({bm, LE32(100)})}},
         kMiB, {{0, 0, kMiB}, {0, 4 * kSector, kMiB - 4 * kSector}}},
        // A size that runs past the volume's end is no size: the file ends
        // where a type without a size field ends it, within the volume, and
        // what lies behind its start is still found.
        {"a size reaching past the volume's end in its last, short window is no size",
         {sized, plain},
         {{kMiB, Concat({bm, LE32(3 * kMiB / 4)})}, {kMiB + 10 * kSector, {0xAB, 0xCD}}}, kMiB + kMiB / 2,
         {{0, kMiB, kMiB / 2}, {1, kMiB + 10 * kSector, 1000}}},
        {"a size reaching past the volume's end from its first window is no size",
         {Type{{0x42, 0x4D}, {}, 4 * static_cast<INT64>(kMiB), 0, 2, 4}, plain},
         {{0, Concat({bm, LE32(2 * kMiB)})}, {kSector, {0xAB, 0xCD}}, {kMiB + kSector, {0xAB, 0xCD}}},
         kMiB + 2 * kSector, {{0, 0, kMiB + 2 * kSector}, {1, kSector, 1000}, {1, kMiB + kSector, kSector}}},
        {"a size reaching one byte past the volume's end is no size",
         {sized, plain},
         {{kMiB, Concat({bm, LE32(kMiB / 2 + 1)})}, {kMiB + kSector, {0xAB, 0xCD}}}, kMiB + kMiB / 2,
         {{0, kMiB, kMiB / 2}, {1, kMiB + kSector, 1000}}},
        {"a size ending at the volume's end is a size",
         {sized, plain},
         {{kMiB, Concat({bm, LE32(kMiB / 2)})}, {kMiB + kSector, {0xAB, 0xCD}}}, kMiB + kMiB / 2,
         {{0, kMiB, kMiB / 2}}},
        {"a start of one type that is another's end counts as a start",
         {Type{{0xAA, 0xBB}, {}, 1000}, Type{{0xCC, 0xDD}, {0xAA, 0xBB}, 3000}},
         {{5 * kSector, {0xCC, 0xDD}}, {10 * kSector, {0xAA, 0xBB}}}, kMiB,
         {{0, 10 * kSector, 1000}, {1, 5 * kSector, 3000}}},
        {"the first type in load order wins",
         {Type{{0xAA, 0xBB, 0xCC}, {}, 1000}, Type{{0xAA, 0xBB}, {}, 2000}},
         {{0, {0xAA, 0xBB, 0xCC}}, {kSector, {0xAA, 0xBB, 0x00}}}, kMiB, {{0, 0, 1000}, {1, kSector, 2000}}},
        {"0x2A matches any byte",
         {Type{{0x52, 0x2A, 0x46}, {}, 1000}}, {{0, {0x52, 0x00, 0x46}}, {kSector, {0x52, 0xFF, 0x46}}}, kMiB,
         {{0, 0, 1000}, {0, kSector, 1000}}},
        {"a start signature at its offset in the sector",
         {Type{{0x66, 0x74, 0x79, 0x70}, {}, 1000, 0, -1, 0, 4}}, {{3 * kSector + 4, {0x66, 0x74, 0x79, 0x70}}},
         kMiB, {{0, 3 * kSector, 1000}}},
        {"a signature of one byte never matches", {Type{{0xAB}, {}, 1000}}, {{0, {0xAB}}}, kMiB, {}},
    };
    for (const Case& c : cases) {
        // Names the failing row, since all rows share one EXPECT_EQ.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Scan(c.types, c.puts, c.diskBytes), c.expected);
    }
}

// A RIFF WAVE file of `dataBytes` bytes of sound: its size field counts
// what follows its first 8 bytes.
std::vector<BYTE> WaveFile(std::uint32_t dataBytes)
{
    // Each part is written as bytes, so the file needs no encoding step.
    const std::vector<BYTE> riff = {'R', 'I', 'F', 'F'};
    const std::vector<BYTE> wave = {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    // PCM, mono, 8000 samples a second, 8 bits.
    const std::vector<BYTE> format = {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0};
    const std::vector<BYTE> data = {'d', 'a', 't', 'a'};
    // After the first 8 bytes come WAVE (4), "fmt " and its length (8), 16 format bytes, and
    // "data" and its length (8), before the samples. For dataBytes of 1 MiB the field holds
    // 1048612 and the file is 1048620 bytes.
    std::vector<BYTE> file =
        Concat({riff, LE32(4 + 8 + 16 + 8 + dataBytes), wave, LE32(16), format, data, LE32(dataBytes)});
    // 0x80 is the midpoint of 8-bit PCM, so the samples are silence.
    file.resize(file.size() + dataBytes, 0x80);
    return file;
}

// The WAV at 0.5 MiB ends 44 bytes past 1.5 MiB, inside the second window, so the JPEG at 1.75 MiB
// is only found if the scan resumes within that window. The BMP's size of 1536 is three whole
// sectors, so the PDF right behind it must still be seen.
TEST(CarvingEngine, AFileStartingBehindASizedFileInTheWindowWhereThatEndsIsFound)
{
    // With the default types: a WAV from 0.5 MiB to past 1.5 MiB, then a
    // JPEG at 1.75 MiB, in the window where the WAV ends; and a PDF right
    // behind a BMP of three whole sectors.
    const std::vector<BYTE> wave = WaveFile(kMiB);
    const UINT64 jpegAt = kMiB + 3 * kMiB / 4;
    const UINT64 bmpAt = 2 * kMiB + 0x4000;
    const UINT64 pdfAt = bmpAt + 3 * kSector;
    std::vector<std::uint8_t> volume(3 * kMiB, 0);
    auto put = [&](UINT64 at, const std::vector<BYTE>& bytes) {
        std::copy(bytes.begin(), bytes.end(), volume.begin() + static_cast<std::ptrdiff_t>(at));
    };
    put(kMiB / 2, wave);
    put(jpegAt, Concat({kJpegStart, {0xE0, 0x00, 0x10}, std::vector<BYTE>(3000, 0x33), kJpegEnd}));
    put(bmpAt, Concat({{'B', 'M'}, LE32(3 * kSector), LE32(0), LE32(54)}));
    put(pdfAt, {'%', 'P', 'D', 'F', '-', '1', '.', '4', '\n'});
    MemoryDiskReader reader(volume);
    myJpg engine;
    for (const SettingsRecord& record : DefaultSettingsRecords())
        engine.AddSettingsRecord(record);
    engine.reader = &reader;
    engine.diskBytes = static_cast<INT64>(volume.size());
    // ASSERT stops here, so no listing is read from a failed scan.
    ASSERT_TRUE(engine.RunRawScan());
    std::vector<std::pair<std::wstring, UINT64>> found;
    for (const FoundFile& file : engine.foundFiles)
        found.emplace_back(engine.types[file.typeIndex].ext, file.start);
    // The JPEG and the PDF have no end at a sector's start: they are listed
    // from the pending starts after the scan.
    std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.second < y.second; });
    const std::vector<std::pair<std::wstring, UINT64>> expected = {
        {L"wav", kMiB / 2}, {L"jpg", jpegAt}, {L"bmp", bmpAt}, {L"pdf", pdfAt}};
    EXPECT_EQ(found, expected);
}

TEST(CarvingEngine, SignaturesAndSizeFieldsOutsideTheSectorNeverMatchNorAreRead)
{
    const std::vector<BYTE> sig = {0xAB, 0xCD, 0xEF, 0x12};
    // Each row puts the signature exactly where its offset points, so only the offset rule decides
    // the result.
    const Case cases[] = {
        // 0x8000 and 0xFFFF are negative offsets: never before the sector.
        {"offset 32768", {Type{sig, {}, 1000, 0, -1, 0, 0x8000}}, {{kSector, sig}}, kMiB, {}},
        {"offset 65535", {Type{sig, {}, 1000, 0, -1, 0, 0xFFFF}}, {{kSector - 1, sig}}, kMiB, {}},
        // Bytes 510..513 run into the next sector: not a match.
        {"a signature past the sector's end", {Type{sig, {}, 1000, 0, -1, 0, 510}}, {{510, sig}}, kMiB, {}},
        {"a signature ending at the sector's end", {Type{sig, {}, 1000, 0, -1, 0, 508}}, {{508, sig}}, kMiB,
         {{0, 0, 1000}}},
        // A width without an offset: the value is taken as 0.
        {"a size field with no offset",
         {Type{{0x42, 0x4D}, {}, 1000, 0, -1, 4}}, {{0, Concat({{0x42, 0x4D}, LE32(100)})}}, kMiB, {}},
        {"a size field past the sector's end",
         {Type{{0x42, 0x4D}, {}, static_cast<INT64>(kMiB), 0, 510, 4}},
         {{0, {0x42, 0x4D}}, {510, LE32(100)}}, kMiB, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Scan(c.types, c.puts, c.diskBytes), c.expected);
    }
}

// first(i) is 0x10 or 0x11 and second(i) is 0x30..0xF7, never the wildcard 0x2A. The end
// signatures begin 0x70 or 0x71, so no end is another type's start. Type 43 starts {0x10, 0x5B}
// and type 299 starts {0x11, 0x93}. Their one-byte record indexes collide, as 299 - 256 = 43.
TEST(CarvingEngine, MoreThan256TypesKeepTheirOwnIndex)
{
    // Two signature bytes per type, none of them the wildcard.
    auto first = [](unsigned i) { return static_cast<BYTE>(0x10 + i / 200); };
    auto second = [](unsigned i) { return static_cast<BYTE>(0x30 + i % 200); };
    std::vector<Type> types;
    for (unsigned i = 0; i < 300; ++i)
        types.push_back(Type{{first(i), second(i)}, {static_cast<BYTE>(first(i) + 0x60), second(i)}, 900 + i});
    // Type 43's start, type 299's start and end (299 is 43 in one byte):
    // each keeps its own pending list.
    const std::vector<Found> found = Scan(types,
                                          {{kSector, {first(43), second(43)}},
                                           {2 * kSector, {first(299), second(299)}},
                                           {4 * kSector, {static_cast<BYTE>(first(299) + 0x60), second(299)}}},
                                          kMiB);
    // Stops before indexing found if the count is wrong.
    ASSERT_EQ(found.size(), 2u);
    // Closed by its end at sector 4: 2 * 512 + 2 + 1 = 1027 bytes, listed during the scan, so
    // first.
    EXPECT_EQ(found[0], (Found{299, 2 * kSector, 2 * kSector + 3}));
    // Never closed, so it is listed after the scan at its maxSize, 900 + 43 = 943.
    EXPECT_EQ(found[1], (Found{43, kSector, 900 + 43}));
}

TEST(CarvingEngine, AShortReadLeavesZerosNotTheLastWindowsBytes)
{
    // The volume claims 2 MiB; the disk holds 1.5. A start at 0.75 MiB in
    // the first window must not be seen again in the second.
    const std::vector<Found> found =
        Scan({Type{{0xAB, 0xCD}, {}, 1000}}, {{3 * kMiB / 4, {0xAB, 0xCD}}}, 2 * kMiB, 3 * kMiB / 2);
    EXPECT_EQ(found, (std::vector<Found>{{0, 3 * kMiB / 4, 1000}}));
}

TEST(CarvingEngine, AFailedReadOfTheLastSectorEndsNothing)
{
    // The reader fails the window that holds the volume's last sector: the
    // scan still tests what the window holds and ends as it would.
    std::vector<std::uint8_t> disk(2 * kMiB, 0);
    // One JPEG start per place: in the first window, in the second, and on the volume's last
    // sector.
    for (const UINT64 at : {10 * kSector, kMiB + 10 * kSector, 2 * kMiB - kSector})
        std::memcpy(disk.data() + at, kJpegStart.data(), kJpegStart.size());
    MemoryDiskReader reader(disk);
    // The failing range covers just the last sector, which sits in the second window.
    reader.failStart = 2 * kMiB - kSector;
    reader.failEnd = 2 * kMiB;
    myJpg engine;
    engine.AddSettingsRecord(RecordOf(Type{kJpegStart, kJpegEnd, 1000}, 0));
    engine.reader = &reader;
    engine.diskBytes = static_cast<INT64>(disk.size());
    EXPECT_TRUE(engine.RunRawScan());
    std::vector<UINT64> starts;
    for (const FoundFile& file : engine.foundFiles)
        starts.push_back(file.start);
    // Pending starts come out newest first; the last-sector start is there, so the failed window
    // was still searched.
    EXPECT_EQ(starts, (std::vector<UINT64>{2 * kMiB - kSector, kMiB + 10 * kSector, 10 * kSector}));
    // One read per window: the failed read is not repeated.
    EXPECT_EQ(reader.reads, 2);
}

TEST(CarvingEngine, ScanCoversOnlyWholeSectorsOfTheVolume)
{
    // 1 MiB and 100 bytes: the last, partial sector is not the volume's,
    // and no file found runs into it.
    const std::vector<Found> found =
        Scan({Type{{0xAB, 0xCD}, {}, 1000}}, {{kMiB - kSector, {0xAB, 0xCD}}, {kMiB, {0xAB, 0xCD}}}, kMiB + 100,
             kMiB + kSector);
    EXPECT_EQ(found, (std::vector<Found>{{0, kMiB - kSector, kSector}}));
}

// A reader that asks the engine to stop while it reads the second window,
// as the page's Stop would.
class StoppingReader : public MemoryDiskReader {
public:
    // Keeps a reference to the engine, so the engine must outlive the reader.
    StoppingReader(const std::vector<std::uint8_t>& disk, myJpg& engine) : MemoryDiskReader(disk), m_engine(engine) {}
    // reads counts earlier calls, so reads == 1 means this is the second call. The stop is set
    // before that window's bytes are delivered; the read itself still happens.
    bool Read(void* buffer, UINT32 length) override
    {
        if (reads == 1)
            m_engine.stopRequested = 1;
        return MemoryDiskReader::Read(buffer, length);
    }

private:
    myJpg& m_engine;
};

TEST(CarvingEngine, StopEndsTheScanAndStillListsPendingStarts)
{
    // Clears boxes recorded by earlier tests, so the count below covers this scan alone.
    ClearRecordedMessageBoxes();
    // A start in each of three windows; only the first can be listed if the stop takes effect in
    // the second.
    std::vector<std::uint8_t> disk(3 * kMiB, 0);
    std::memcpy(disk.data() + 10 * kSector, kJpegStart.data(), kJpegStart.size());
    std::memcpy(disk.data() + kMiB + 10 * kSector, kJpegStart.data(), kJpegStart.size());
    std::memcpy(disk.data() + 2 * kMiB, kJpegStart.data(), kJpegStart.size());
    myJpg engine;
    StoppingReader reader(disk, engine);
    engine.AddSettingsRecord(RecordOf(kJpeg, 0));
    engine.reader = &reader;
    engine.diskBytes = static_cast<INT64>(disk.size());
    EXPECT_TRUE(engine.RunRawScan());
    // The first window's start is pending when the scan stops in the
    // second, before its first sector; it is listed all the same.
    ASSERT_EQ(engine.foundFiles.size(), 1u);
    EXPECT_EQ(engine.foundFiles[0].start, 10 * kSector);
    // 5120 + 1 MiB fits in the 3 MiB disk, so the size is maxSize uncut.
    EXPECT_EQ(engine.foundFiles[0].size, static_cast<UINT64>(kJpeg.maxSize));
    // Two reads: the third window is never read.
    EXPECT_EQ(reader.reads, 2);
    const auto boxes = RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The scan ends with one plain OK box and no owner window, even when stopped.
    EXPECT_EQ(boxes[0].text, L"done..");
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[0].type, MB_OK);
}

// Types a and c share "Pictures", and each has one start on the disk, so that count is 2.
TEST(CarvingEngine, CategoriesAreCountedByName)
{
    myJpg engine;
    const Type a{{0xAA, 0xBB}, {}, 1000, 0, -1, 0, 0, L"Pictures"};
    const Type b{{0xCC, 0xDD}, {}, 1000, 0, -1, 0, 0, L"Audio"};
    const Type c{{0xEE, 0xFF}, {}, 1000, 0, -1, 0, 0, L"Pictures"};
    Scan({a, b, c}, {{0, {0xAA, 0xBB}}, {kSector, {0xEE, 0xFF}}}, kMiB, 0, &engine);
    EXPECT_EQ(engine.categoryCounts.at(L"Pictures"), 2);
    // at() would throw on a missing key, so this shows "Audio" gets an entry of 0 even though its
    // signature never appears.
    EXPECT_EQ(engine.categoryCounts.at(L"Audio"), 0);
}

} // namespace
