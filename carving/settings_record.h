// One signature type of a settings file: a 173-byte little-endian record
// with no header or checksum, records back to back from offset 0. The
// layout is the program's own file format, so each field's offset is named
// once here and checked at compile time; records are encoded and decoded
// field by field, never cast from bytes.
#pragma once

#include "platform/win32/cstring.h"
#include "platform/win32/win_types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::size_t kSettingsRecordSize = 173;
// Bytes a start or end signature can hold.
constexpr std::size_t kSignatureCapacity = 10;
constexpr std::size_t kExtensionUnits = 4;
constexpr std::size_t kCategoryUnits = 50;
// A settings file holds at most this many records: the record's index is
// one byte.
constexpr std::size_t kMaxSettingsRecords = 256;
// The last record of a file the loaders accept starts at most here.
constexpr std::uint64_t kMaxLastRecordOffset = 0x100000;
// 0x2A ('*') in a signature matches any byte.
constexpr BYTE kWildcardByte = 0x2A;

namespace settings_layout {
constexpr std::size_t kExt = 0x00;
constexpr std::size_t kExtTerminator = 0x08;
constexpr std::size_t kStartSigOffset = 0x0A;
constexpr std::size_t kExtLen = 0x0C;
constexpr std::size_t kStartSig = 0x0D;
constexpr std::size_t kEndSig = 0x17;
constexpr std::size_t kStartLen = 0x21;
constexpr std::size_t kEndLen = 0x22;
constexpr std::size_t kIndex = 0x23;
constexpr std::size_t kSizeFieldOffset = 0x24;
constexpr std::size_t kSizeFieldBytes = 0x28;
constexpr std::size_t kHeaderSize = 0x2C;
constexpr std::size_t kSizeIncludesHeader = 0x30;
constexpr std::size_t kReserved = 0x31;
constexpr std::size_t kApproxSize = 0x35;
constexpr std::size_t kSkipSize = 0x3D;
constexpr std::size_t kCategory = 0x45;
constexpr std::size_t kTail = 0xA9;

// Each field starts where the one before it ends, and the last one ends
// the record.
static_assert(kExtTerminator == kExt + 2 * kExtensionUnits);
static_assert(kStartSigOffset == kExtTerminator + 2);
static_assert(kExtLen == kStartSigOffset + 2);
static_assert(kStartSig == kExtLen + 1);
static_assert(kEndSig == kStartSig + kSignatureCapacity);
static_assert(kStartLen == kEndSig + kSignatureCapacity);
static_assert(kEndLen == kStartLen + 1);
static_assert(kIndex == kEndLen + 1);
static_assert(kSizeFieldOffset == kIndex + 1);
static_assert(kSizeFieldBytes == kSizeFieldOffset + 4);
static_assert(kHeaderSize == kSizeFieldBytes + 4);
static_assert(kSizeIncludesHeader == kHeaderSize + 4);
static_assert(kReserved == kSizeIncludesHeader + 1);
static_assert(kApproxSize == kReserved + 4);
static_assert(kSkipSize == kApproxSize + 8);
static_assert(kCategory == kSkipSize + 8);
static_assert(kTail == kCategory + 2 * kCategoryUnits);
static_assert(kTail + 4 == kSettingsRecordSize);
} // namespace settings_layout

// A record as its fields hold it; a default record is the editor's fresh
// record. Texts are the file's UTF-16 units.
struct SettingsRecord {
    std::array<std::uint16_t, kExtensionUnits> ext{};
    std::uint16_t startSigOffset = 0;
    BYTE extLen = 0;
    std::array<BYTE, kSignatureCapacity> startSig{};
    std::array<BYTE, kSignatureCapacity> endSig{};
    BYTE startLen = 0;
    BYTE endLen = 0;
    BYTE index = 0xFF;
    INT32 sizeFieldOffset = -1;
    INT32 sizeFieldBytes = 0;
    INT32 headerSize = 0;
    BYTE sizeIncludesHeader = 0;
    INT64 approxSize = 0;
    INT64 skipSize = 0;
    std::array<std::uint16_t, kCategoryUnits> category{};

    bool operator==(const SettingsRecord&) const = default;
};

using SettingsRecordBytes = std::array<BYTE, kSettingsRecordSize>;

SettingsRecordBytes EncodeSettingsRecord(const SettingsRecord& record);
// `bytes` holds at least kSettingsRecordSize bytes.
SettingsRecord DecodeSettingsRecord(const BYTE* bytes);

// The extension and the category as text: the units up to the first 0.
std::wstring RecordExtension(const SettingsRecord& record);
std::wstring RecordCategory(const SettingsRecord& record);
// Stores the first units of `text` (UTF-16) into a field, zero-filling the
// rest; the number of units `text` has.
std::size_t StoreUtf16Field(const std::wstring& text, std::uint16_t* field, std::size_t units);

// Why a loader refuses a settings file.
enum class SettingsFileFault {
    None,
    // Shorter than one record.
    TooShort,
    // The last record starts beyond kMaxLastRecordOffset.
    LastRecordTooFar,
    // A user's file whose last record has a size field wider than 8 bytes.
    SizeFieldTooWide,
    // A record claims more signature bytes than it holds.
    SignatureTooLong,
    // A record's approximate size is below 0: no file has such a size.
    NegativeSize,
};

enum class SettingsFileKind { Default, User };

// What the length alone tells of a file.
SettingsFileFault CheckSettingsFileLength(std::uint64_t length);

struct SettingsFileContents {
    SettingsFileFault fault = SettingsFileFault::None;
    std::vector<SettingsRecord> records;
};

// The records a loader takes from a whole file: the last record (at the
// length less one record) tells how many to read from the start, its
// index plus one, never more than the file holds.
SettingsFileContents DecodeSettingsFile(const std::vector<BYTE>& bytes, SettingsFileKind kind);

// Signature bytes as the editor reads them: tokens between commas (empty
// ones skipped), each a hexadecimal number with an optional "0x", read up
// to its first other character; the low 8 bits of each.
std::vector<BYTE> ParseSignatureText(const wchar_t* text);
