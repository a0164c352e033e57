// Wide text to UTF-8: each code point by its length, what is no code point
// replaced, and appending after what a buffer holds.
#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

namespace {

TEST(TextEncoding, EncodesEachCodePointAndReplacesWhatIsNone)
{
    const struct {
        std::wstring text;
        std::string utf8;
    } cases[] = {
        {L"", ""},
        {L"file000.bin", "file000.bin"},
        {std::wstring(1, wchar_t(0x7F)), "\x7F"},
        {std::wstring(1, wchar_t(0xE9)), "\xC3\xA9"},
        {std::wstring(1, wchar_t(0x7FF)), "\xDF\xBF"},
        {std::wstring(1, wchar_t(0x20AC)), "\xE2\x82\xAC"},
        {std::wstring(1, wchar_t(0xFFFF)), "\xEF\xBF\xBF"},
        {std::wstring(1, wchar_t(0x1F600)), "\xF0\x9F\x98\x80"},
        {std::wstring(1, wchar_t(0x10FFFF)), "\xF4\x8F\xBF\xBF"},
        // Halves of surrogate pairs, values past Unicode and negative ones.
        {std::wstring(1, wchar_t(0xD800)), "\xEF\xBF\xBD"},
        {std::wstring(1, wchar_t(0xDFFF)), "\xEF\xBF\xBD"},
        {std::wstring(1, wchar_t(0x110000)), "\xEF\xBF\xBD"},
        {std::wstring(1, wchar_t(-1)), "\xEF\xBF\xBD"},
        {L"a" + std::wstring(1, wchar_t(0x20AC)) + L"b", "a\xE2\x82\xAC" "b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WideToUtf8(c.text), c.utf8);
        std::string appended = "before\t";
        AppendUtf8(appended, c.text);
        EXPECT_EQ(appended, "before\t" + c.utf8);
    }
}

TEST(TextEncoding, Utf8ComesBackAsTheSameWideText)
{
    std::wstring all;
    for (wchar_t ch : {wchar_t(0x41), wchar_t(0xE9), wchar_t(0x20AC), wchar_t(0x1F600), wchar_t(0x10FFFF)})
        all += ch;
    EXPECT_EQ(Utf8ToWide(WideToUtf8(all)), all);
}

} // namespace
