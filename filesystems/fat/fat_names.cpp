#include "fat_names.h"

#include "fat_directory_slot.h"

#include "filesystems/common/utf16_text.h"

#include <cwctype>
#include <string>

namespace {

// Code page 1252 from 0x80 to 0x9F; the bytes it leaves undefined keep
// their own value, as Windows maps them.
constexpr wchar_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The 8 characters of a short name before its 3 of extension.
constexpr std::size_t kBaseCharacters = 8;

wchar_t FromCp1252(std::uint8_t byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return kCp1252High[byte - 0x80];
    return static_cast<wchar_t>(byte);
}

} // namespace

CString DecodeShortName(const ByteView& slot)
{
    std::wstring name;
    name.reserve(fat_slot::kNameBytes);
    const auto first = static_cast<std::int8_t>(slot.u8(fat_slot::kName));
    name.push_back(static_cast<wchar_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(first))));
    for (std::size_t i = 1; i < fat_slot::kNameBytes; ++i)
        name.push_back(FromCp1252(slot.u8(fat_slot::kName + i)));
    // The case bits lower the letters A to Z of the base (the first eight
    // characters) and of the extension, as every system shows them; the
    // deleted mark U+FFE5 is no letter and stays.
    const BYTE lower = slot.u8(fat_slot::kNameCase);
    for (std::size_t i = 0; i < name.size(); ++i) {
        const BYTE bit = i < kBaseCharacters ? fat_slot::kLowerCaseBase : fat_slot::kLowerCaseExtension;
        if ((lower & bit) != 0 && name[i] >= L'A' && name[i] <= L'Z')
            name[i] = static_cast<wchar_t>(name[i] - L'A' + L'a');
    }
    return CString(name);
}

CString MakeShortNameText(const CString& shortName, bool trimEnd)
{
    std::wstring name = shortName.str();
    if (name.size() > 3)
        name.insert(name.size() - 3, 1, L'.');
    // The name's padding before the dot goes, also when the extension is
    // shorter than three characters and padded itself.
    const std::size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos) {
        std::size_t from = dot;
        while (from > 1 && name[from - 1] == L' ')
            --from;
        name.erase(from, dot - from);
    }
    if (trimEnd) {
        while (!name.empty() && std::iswspace(name.back()))
            name.pop_back();
        while (!name.empty() && name.back() == L'.')
            name.pop_back();
    }
    return CString(name);
}

CString MakeFolderShortName(const CString& name) { return MakeShortNameText(name, true); }

void LongNameParts::Add(const ByteView& slot)
{
    std::vector<std::uint16_t> units;
    units.reserve(fat_slot::kLongNameUnits);
    bool ended = false;
    for (const fat_slot::LongNamePiece& piece : fat_slot::kLongNamePieces) {
        for (std::size_t i = 0; i < piece.units && !ended; ++i) {
            const std::uint16_t unit = slot.le16(piece.offset + 2 * i);
            if (unit == 0)
                ended = true;
            else
                units.push_back(unit);
        }
    }
    m_parts.push_back(std::move(units));
}

CString LongNameParts::Join() const
{
    // Joined as code units first: a surrogate pair may straddle two parts.
    std::vector<std::uint8_t> bytes;
    for (auto part = m_parts.rbegin(); part != m_parts.rend(); ++part) {
        for (std::uint16_t unit : *part) {
            bytes.push_back(static_cast<std::uint8_t>(unit));
            bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
    }
    return CString(DecodeUtf16Le(ByteView(bytes.data(), bytes.size()), 0, bytes.size() / 2));
}
