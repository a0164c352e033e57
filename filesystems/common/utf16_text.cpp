#include "utf16_text.h"

std::wstring DecodeUtf16Le(const ByteView& bytes, std::size_t offset, std::size_t units)
{
    std::wstring text;
    if (!bytes.has(offset, 0))
        return text;
    const std::size_t available = (bytes.size() - offset) / 2;
    if (units > available)
        units = available;
    text.reserve(units);
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t unit = bytes.le16(offset + 2 * i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const char32_t low = bytes.le16(offset + 2 * (i + 1));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                text.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
                ++i;
                continue;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF)
            text.push_back(static_cast<wchar_t>(0xFFFD));
        else
            text.push_back(static_cast<wchar_t>(unit));
    }
    return text;
}
