/*
 * Decodes little-endian UTF-16 into one wchar_t per character, clamping the unit count to the view
 * and replacing lone surrogates with U+FFFD.
 */
#include "utf16_text.h"

std::wstring DecodeUtf16Le(const ByteView& bytes, std::size_t offset, std::size_t units)
{
    std::wstring text;
    if (!bytes.has(offset, 0))
        return text;
    // An odd trailing byte is dropped by the halving.
    const std::size_t available = (bytes.size() - offset) / 2;
    if (units > available)
        units = available;
    // Every unit read lies inside the view: it is read straight from it.
    const std::uint8_t* at = bytes.data() + offset;
    auto unitAt = [&](std::size_t i) { return static_cast<char32_t>(at[2 * i] | (at[2 * i + 1] << 8)); };
    // Sized for the worst case of one character per unit; each joined pair shortens it, and it is
    // trimmed at the end.
    text.resize(units);
    std::size_t length = 0;
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t unit = unitAt(i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const char32_t low = unitAt(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                text[length++] = static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        text[length++] = unit >= 0xD800 && unit <= 0xDFFF ? static_cast<wchar_t>(0xFFFD) : static_cast<wchar_t>(unit);
    }
    text.resize(length);
    return text;
}
