/*
 * Converts settings records between SettingsRecord and their 173-byte little-endian form, turns
 * the editor's text into UTF-16 fields and signature bytes, and decides which records of a whole
 * file a loader takes. Encoding writes each field at its settings_layout offset through put, and
 * decoding reads each back through ByteView, so a record survives a round trip. DecodeSettingsFile
 * checks the length first, then reads the last record to learn the count, and returns either every
 * counted record or none, together with the fault.
 */
#include "settings_record.h"

#include "imaging/byte_view.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

namespace {

using namespace settings_layout;

// Writes the low `width` bytes of `value`, lowest first: 0x1234 with width 2 gives 34 12.
void put(SettingsRecordBytes& out, std::size_t offset, std::uint64_t value, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i)
        out[offset + i] = static_cast<BYTE>(value >> (8 * i));
}

std::wstring unitsToText(const std::uint16_t* units, std::size_t count)
{
    // A full field has no room for a terminator: four nonzero extension units give four
    // characters.
    std::size_t length = 0;
    while (length < count && units[length] != 0)
        ++length;
    std::wstring text;
    // Surrogate pairs become one character; a lone one U+FFFD.
    for (std::size_t i = 0; i < length; ++i) {
        const char32_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            text += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00u));
            ++i;
        } else {
            text += unit >= 0xD800 && unit <= 0xDFFF ? static_cast<wchar_t>(0xFFFD) : static_cast<wchar_t>(unit);
        }
    }
    return text;
}

bool isHexDigit(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'); }

unsigned hexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return static_cast<unsigned>(c - L'0');
    if (c >= L'a' && c <= L'f')
        return static_cast<unsigned>(c - L'a' + 10);
    return static_cast<unsigned>(c - L'A' + 10);
}

// Example: " 0x4E" skips the space and the prefix and reads 0x4E, "1FF" gives 0xFF, and a token
// with no hex digits gives 0.
BYTE tokenByte(const wchar_t* at, const wchar_t* end)
{
    while (at < end && std::iswspace(static_cast<wint_t>(*at)))
        ++at;
    if (end - at >= 2 && at[0] == L'0' && (at[1] == L'x' || at[1] == L'X'))
        at += 2;
    unsigned value = 0;
    for (; at < end && isHexDigit(*at); ++at)
        value = (value << 4) | hexValue(*at);
    return static_cast<BYTE>(value);
}

} // namespace

SettingsRecordBytes EncodeSettingsRecord(const SettingsRecord& record)
{
    // Zero-filled, so the terminator, reserved and tail bytes, which no field writes, are 0 in
    // every encoded record.
    SettingsRecordBytes out{};
    for (std::size_t i = 0; i < kExtensionUnits; ++i)
        put(out, kExt + 2 * i, record.ext[i], 2);
    put(out, kStartSigOffset, record.startSigOffset, 2);
    out[kExtLen] = record.extLen;
    std::copy(record.startSig.begin(), record.startSig.end(), out.begin() + kStartSig);
    std::copy(record.endSig.begin(), record.endSig.end(), out.begin() + kEndSig);
    out[kStartLen] = record.startLen;
    out[kEndLen] = record.endLen;
    out[kIndex] = record.index;
    // Signed fields go through their unsigned type, so the default -1 is stored as FF FF FF FF and
    // decoded back to -1.
    put(out, kSizeFieldOffset, static_cast<std::uint32_t>(record.sizeFieldOffset), 4);
    put(out, kSizeFieldBytes, static_cast<std::uint32_t>(record.sizeFieldBytes), 4);
    put(out, kHeaderSize, static_cast<std::uint32_t>(record.headerSize), 4);
    out[kSizeIncludesHeader] = record.sizeIncludesHeader;
    put(out, kApproxSize, static_cast<std::uint64_t>(record.approxSize), 8);
    put(out, kSkipSize, static_cast<std::uint64_t>(record.skipSize), 8);
    for (std::size_t i = 0; i < kCategoryUnits; ++i)
        put(out, kCategory + 2 * i, record.category[i], 2);
    return out;
}

SettingsRecord DecodeSettingsRecord(const BYTE* bytes)
{
    const ByteView view(bytes, kSettingsRecordSize);
    SettingsRecord record;
    for (std::size_t i = 0; i < kExtensionUnits; ++i)
        record.ext[i] = view.le16(kExt + 2 * i);
    record.startSigOffset = view.le16(kStartSigOffset);
    record.extLen = view.u8(kExtLen);
    view.copy(kStartSig, record.startSig.data(), kSignatureCapacity);
    view.copy(kEndSig, record.endSig.data(), kSignatureCapacity);
    record.startLen = view.u8(kStartLen);
    record.endLen = view.u8(kEndLen);
    record.index = view.u8(kIndex);
    record.sizeFieldOffset = static_cast<INT32>(view.le32(kSizeFieldOffset));
    record.sizeFieldBytes = static_cast<INT32>(view.le32(kSizeFieldBytes));
    record.headerSize = static_cast<INT32>(view.le32(kHeaderSize));
    record.sizeIncludesHeader = view.u8(kSizeIncludesHeader);
    record.approxSize = static_cast<INT64>(view.le64(kApproxSize));
    record.skipSize = static_cast<INT64>(view.le64(kSkipSize));
    for (std::size_t i = 0; i < kCategoryUnits; ++i)
        record.category[i] = view.le16(kCategory + 2 * i);
    return record;
}

std::wstring RecordExtension(const SettingsRecord& record) { return unitsToText(record.ext.data(), kExtensionUnits); }

std::wstring RecordCategory(const SettingsRecord& record) { return unitsToText(record.category.data(), kCategoryUnits); }

std::size_t StoreUtf16Field(const std::wstring& text, std::uint16_t* field, std::size_t units)
{
    std::vector<std::uint16_t> encoded;
    encoded.reserve(text.size());
    for (const wchar_t c : text) {
        const auto code = static_cast<char32_t>(c);
        // Only code points above U+FFFF, possible where wchar_t can hold them, become a surrogate
        // pair; every other character takes one unit.
        if (code >= 0x10000 && code <= 0x10FFFF) {
            encoded.push_back(static_cast<std::uint16_t>(0xD800 + ((code - 0x10000) >> 10)));
            encoded.push_back(static_cast<std::uint16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            encoded.push_back(static_cast<std::uint16_t>(code));
        }
    }
    std::fill(field, field + units, 0);
    // The return counts every unit even when the field holds fewer: a 6-unit text in a 4-unit
    // field stores its first 4 and returns 6.
    std::copy_n(encoded.begin(), std::min(units, encoded.size()), field);
    return encoded.size();
}

SettingsFileFault CheckSettingsFileLength(std::uint64_t length)
{
    // Checked first, so the subtraction below cannot wrap.
    if (length < kSettingsRecordSize)
        return SettingsFileFault::TooShort;
    // Example: 173 bytes put the last record at offset 0 and pass; 0x100000 + 174 bytes put it one
    // byte past the limit.
    if (length - kSettingsRecordSize > kMaxLastRecordOffset)
        return SettingsFileFault::LastRecordTooFar;
    return SettingsFileFault::None;
}

SettingsFileContents DecodeSettingsFile(const std::vector<BYTE>& bytes, SettingsFileKind kind)
{
    SettingsFileContents contents;
    contents.fault = CheckSettingsFileLength(bytes.size());
    if (contents.fault != SettingsFileFault::None)
        return contents;
    // Taken from the length less one record, which falls on a record boundary only when the length
    // is a multiple of 173.
    const SettingsRecord last = DecodeSettingsRecord(bytes.data() + bytes.size() - kSettingsRecordSize);
    // Only a user's file gets this check, and only on its last record.
    if (kind == SettingsFileKind::User && last.sizeFieldBytes > 8) {
        contents.fault = SettingsFileFault::SizeFieldTooWide;
        return contents;
    }
    // Example: 519 bytes hold 3 records; a last index of 2 reads 3, 0xFF still reads only 3, and 0
    // reads just the first.
    const std::size_t count = std::min<std::size_t>(std::size_t{last.index} + 1, bytes.size() / kSettingsRecordSize);
    contents.records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const SettingsRecord record = DecodeSettingsRecord(bytes.data() + i * kSettingsRecordSize);
        // The signature fields hold kSignatureCapacity bytes: a record that
        // claims more would be compared against bytes it does not have.
        if (record.startLen > kSignatureCapacity || record.endLen > kSignatureCapacity) {
            // Cleared so the loader gets all of the counted records or none of them.
            contents.records.clear();
            contents.fault = SettingsFileFault::SignatureTooLong;
            return contents;
        }
        // The size bounds every file listed for the type, and is the size
        // of those found without an end.
        if (record.approxSize < 0) {
            contents.records.clear();
            contents.fault = SettingsFileFault::NegativeSize;
            return contents;
        }
        contents.records.push_back(record);
    }
    return contents;
}

std::vector<BYTE> ParseSignatureText(const wchar_t* text)
{
    std::vector<BYTE> bytes;
    if (text == nullptr)
        return bytes;
    const wchar_t* at = text;
    // Each pass takes one token up to the next comma or the end: "0x89,,0x50," gives 89 50, with
    // the empty tokens skipped.
    while (true) {
        const wchar_t* end = at;
        while (*end != L'\0' && *end != L',')
            ++end;
        if (end != at)
            bytes.push_back(tokenByte(at, end));
        if (*end == L'\0')
            break;
        at = end + 1;
    }
    return bytes;
}
