#include "default_file_settings.h"

#include <initializer_list>

namespace {

constexpr INT64 kMiB = 1 << 20;

// One type of the default file. Signatures are at most 10 bytes; 0x2A in
// them is the wildcard, never a literal byte. Every type lists its hits
// with approxSize, so it is above 0 for each.
struct DefaultType {
    const wchar_t* ext;
    const wchar_t* category;
    std::initializer_list<BYTE> start;
    std::initializer_list<BYTE> end;
    // The size field of the header: offset and width, -1 and 0 for none;
    // the header that the size does not count.
    INT32 sizeFieldOffset;
    INT32 sizeFieldBytes;
    INT32 headerSize;
    INT64 approxSize;
    INT64 skipSize;
    std::uint16_t startSigOffset = 0;
};

// clang-format off
const DefaultType kDefaultTypes[] = {
    // JPEG: SOI and the first marker's lead; EOI ends it.
    {L"jpg", L"Pictures", {0xFF, 0xD8, 0xFF}, {0xFF, 0xD9}, -1, 0, 0, 20 * kMiB, 0},
    // PNG: the 8-byte signature; the IEND chunk's type and CRC end it.
    {L"png", L"Pictures", {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A},
     {0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82}, -1, 0, 0, 20 * kMiB, 0},
    // GIF87a and GIF89a; the trailer after a block terminator ends it.
    {L"gif", L"Pictures", {0x47, 0x49, 0x46, 0x38, 0x2A, 0x61}, {0x00, 0x3B}, -1, 0, 0, 10 * kMiB, 0},
    // BMP: "BM", the file size, and the two reserved words that are 0.
    {L"bmp", L"Pictures", {0x42, 0x4D, 0x2A, 0x2A, 0x2A, 0x2A, 0x00, 0x00, 0x00, 0x00}, {}, 2, 4, 0, 50 * kMiB, 0},
    // PDF: "%PDF-"; "%%EOF" ends it.
    {L"pdf", L"Documents", {0x25, 0x50, 0x44, 0x46, 0x2D}, {0x25, 0x25, 0x45, 0x4F, 0x46}, -1, 0, 0, 100 * kMiB, 0},
    // OLE2 compound documents (doc, xls, ppt, msi).
    {L"doc", L"Documents", {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}, {}, -1, 0, 0, 50 * kMiB, 0},
    // ZIP's first local header; its end record is followed by a comment of
    // any length, so no end signature.
    {L"zip", L"Archives", {0x50, 0x4B, 0x03, 0x04}, {}, -1, 0, 0, 100 * kMiB, 0},
    // RAR 1.5 to 5: "Rar!" 1A 07.
    {L"rar", L"Archives", {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07}, {}, -1, 0, 0, 100 * kMiB, 0},
    {L"7z", L"Archives", {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C}, {}, -1, 0, 0, 100 * kMiB, 0},
    // RIFF WAVE and AVI: "RIFF", the size after the 8-byte header, and the
    // form type's first two letters.
    {L"wav", L"Audio", {0x52, 0x49, 0x46, 0x46, 0x2A, 0x2A, 0x2A, 0x2A, 0x57, 0x41}, {}, 4, 4, 8, 1024 * kMiB, 0},
    {L"avi", L"Videos", {0x52, 0x49, 0x46, 0x46, 0x2A, 0x2A, 0x2A, 0x2A, 0x41, 0x56}, {}, 4, 4, 8, 1024 * kMiB, 0},
    // MP3 with an ID3v2 tag.
    {L"mp3", L"Audio", {0x49, 0x44, 0x33}, {}, -1, 0, 0, 20 * kMiB, 0},
    // MP4 and its kin: the "ftyp" box after its 4-byte size.
    {L"mp4", L"Videos", {0x66, 0x74, 0x79, 0x70}, {}, -1, 0, 0, 1024 * kMiB, 0, 4},
    // ELF executables and libraries.
    {L"elf", L"Programs", {0x7F, 0x45, 0x4C, 0x46}, {}, -1, 0, 0, 100 * kMiB, 0},
};
// clang-format on

} // namespace

std::vector<SettingsRecord> DefaultSettingsRecords()
{
    std::vector<SettingsRecord> records;
    for (const DefaultType& type : kDefaultTypes) {
        SettingsRecord record;
        const std::wstring ext = type.ext;
        record.extLen = static_cast<BYTE>(StoreUtf16Field(ext, record.ext.data(), kExtensionUnits));
        StoreUtf16Field(type.category, record.category.data(), kCategoryUnits);
        record.startLen = static_cast<BYTE>(type.start.size());
        std::copy(type.start.begin(), type.start.end(), record.startSig.begin());
        record.endLen = static_cast<BYTE>(type.end.size());
        std::copy(type.end.begin(), type.end.end(), record.endSig.begin());
        record.startSigOffset = type.startSigOffset;
        record.sizeFieldOffset = type.sizeFieldOffset;
        record.sizeFieldBytes = type.sizeFieldBytes;
        record.headerSize = type.headerSize;
        record.sizeIncludesHeader = 0;
        record.approxSize = type.approxSize;
        record.skipSize = type.skipSize;
        record.index = static_cast<BYTE>(records.size());
        records.push_back(record);
    }
    return records;
}

std::vector<BYTE> DefaultSettingsFileBytes()
{
    std::vector<BYTE> bytes;
    for (const SettingsRecord& record : DefaultSettingsRecords()) {
        const SettingsRecordBytes encoded = EncodeSettingsRecord(record);
        bytes.insert(bytes.end(), encoded.begin(), encoded.end());
    }
    return bytes;
}
