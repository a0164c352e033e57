/*
 * Converts between wide strings and UTF-8 without ever failing: anything that is not a valid code
 * point becomes U+FFFD in either direction. WideToUtf8 delegates to AppendUtf8, which sizes the
 * output in one pass and encodes in a second; Utf8ToWide decodes one sequence at a time. Each
 * wchar_t is taken as a whole code point, so surrogate values are replaced, never paired.
 */
#include "text_encoding.h"

#include <cstdint>

std::string WideToUtf8(std::wstring_view text)
{
    std::string out;
    AppendUtf8(out, text);
    return out;
}

namespace {

// A wide character as the code point written: what is none becomes U+FFFD.
std::uint32_t codePointOf(wchar_t ch)
{
    const auto cp = static_cast<std::uint32_t>(ch);
    // Example: 0xD83D, half of a surrogate pair, becomes U+FFFD and is written as three bytes.
    return cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? 0xFFFD : cp;
}

// These counts must match the branches that write bytes in AppendUtf8, or the writer would run
// past the resized end.
std::size_t utf8Length(std::uint32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

} // namespace

void AppendUtf8(std::string& out, std::wstring_view text)
{
    // Measured first, then written in place: one resize, no check per byte.
    std::size_t bytes = 0;
    for (const wchar_t ch : text)
        bytes += utf8Length(codePointOf(ch));
    const std::size_t start = out.size();
    // Existing content of out is kept; only the new bytes are appended after start.
    out.resize(start + bytes);
    char* at = out.data() + start;
    for (const wchar_t ch : text) {
        const std::uint32_t cp = codePointOf(ch);
        if (cp < 0x80) {
            *at++ = static_cast<char>(cp);
        } else if (cp < 0x800) {
            *at++ = static_cast<char>(0xC0 | (cp >> 6));
            *at++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *at++ = static_cast<char>(0xE0 | (cp >> 12));
            *at++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *at++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *at++ = static_cast<char>(0xF0 | (cp >> 18));
            *at++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *at++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *at++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
}

std::wstring Utf8ToWide(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto b0 = static_cast<unsigned char>(text[i]);
        // Starting as U+FFFD with length 1, a byte that begins no valid sequence yields one
        // replacement and decoding resumes at the next byte.
        std::uint32_t cp = 0xFFFD;
        std::size_t len = 1;
        auto cont = [&](std::size_t k) {
            return i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        };
        auto at = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(text[i + k]) & 0x3F); };
        if (b0 < 0x80) {
            cp = b0;
        } else if ((b0 & 0xE0) == 0xC0 && cont(1)) {
            cp = ((b0 & 0x1Fu) << 6) | at(1);
            len = 2;
            // Overlong forms are refused: C0 80 would decode to 0 but becomes one U+FFFD,
            // consuming both bytes.
            if (cp < 0x80)
                cp = 0xFFFD;
        } else if ((b0 & 0xF0) == 0xE0 && cont(1) && cont(2)) {
            cp = ((b0 & 0x0Fu) << 12) | (at(1) << 6) | at(2);
            len = 3;
            // Surrogate code points encoded directly in three bytes are refused as well.
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))
                cp = 0xFFFD;
        } else if ((b0 & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
            cp = ((b0 & 0x07u) << 18) | (at(1) << 12) | (at(2) << 6) | at(3);
            len = 4;
            // F4 90 80 80 decodes to 0x110000, past the last code point, and is replaced.
            if (cp < 0x10000 || cp > 0x10FFFF)
                cp = 0xFFFD;
        }
        out.push_back(static_cast<wchar_t>(cp));
        i += len;
    }
    return out;
}
