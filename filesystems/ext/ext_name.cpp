/*
 * Checks whether a name's bytes form well-formed UTF-8 and turns a NUL-terminated ext name into
 * text: valid UTF-8 is passed on as is, and anything else is widened byte by byte, so no byte is
 * ever dropped or merged.
 */
#include "ext_name.h"

#include <cstring>

bool IsUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    auto byteAt = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    // Whether the byte at `at` lies in [low, high]; past the end it is false, so a sequence cut
    // short by the end of the name fails.
    auto continues = [&](std::size_t at, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return at < n && byteAt(at) >= low && byteAt(at) <= high;
    };
    while (i < n) {
        const unsigned char b = byteAt(i);
        if (b < 0x80) {
            ++i;
        } else if (b >= 0xC2 && b <= 0xDF) {
            if (!continues(i + 1))
                return false;
            i += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            // E0 needs A0..BF after it (no overlong form), ED 80..9F (no
            // surrogate).
            const unsigned char low = b == 0xE0 ? 0xA0 : 0x80;
            const unsigned char high = b == 0xED ? 0x9F : 0xBF;
            if (!continues(i + 1, low, high) || !continues(i + 2))
                return false;
            i += 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            // F0 needs 90..BF after it, F4 80..8F (nothing past U+10FFFF).
            const unsigned char low = b == 0xF0 ? 0x90 : 0x80;
            const unsigned char high = b == 0xF4 ? 0x8F : 0xBF;
            if (!continues(i + 1, low, high) || !continues(i + 2) || !continues(i + 3))
                return false;
            i += 4;
        } else {
            // A stray continuation byte (80..BF), C0, C1 or F5..FF as a lead byte.
            return false;
        }
    }
    return true;
}

CString ExtNameText(const char* name)
{
    if (name == nullptr)
        return CString();
    const std::string_view bytes(name, std::strlen(name));
    if (IsUtf8(bytes))
        return CString(name);
    CString text;
    // One wide character per byte, of the same value: a lone E9, refused above for lacking its
    // continuations, becomes U+00E9.
    wchar_t* wide = text.GetBufferSetLength(static_cast<int>(bytes.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i)
        wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]));
    text.ReleaseBuffer(static_cast<int>(bytes.size()));
    return text;
}
