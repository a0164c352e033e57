/*
 * Checks CString against the platform's wide-string rules. Format and AppendFormat use wide printf
 * conventions: %s is wide, %S and %hs are narrow, l on an integer means 32 bits, and I64 means 64
 * bits. Long results must come back whole. The string operations must give the platform's answers
 * at the edges: indexes past the end, empty tokens, handed-out buffers and narrow UTF-8 input.
 */
#include "platform/win32/cstring.h"
#include "support/printers.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(CStringFormat, FollowsThePlatformsWideRules)
{
    CString s;
    // In a wide format, %s and %c take wide arguments while %S, %hs and %C take narrow ones. Each
    // must still land in the wide result as the same character.
    s.Format(L"%s|%S|%hs|%c|%C", L"wide", "narrow", "also", L'\u00e9', 'n');
    EXPECT_EQ(s, L"wide|narrow|also|\u00e9|n");

    // The lowest int64 is written as -9223372036854775807LL - 1 because 9223372036854775808LL does
    // not fit as a literal.
    s.Format(L"%I64u %I64d %lld %llu", UINT64{18446744073709551615ULL}, INT64{-5}, -9223372036854775807LL - 1,
             1ULL << 40);
    EXPECT_EQ(s, L"18446744073709551615 -5 -9223372036854775808 1099511627776");

    // l on an integer is 32 bits, as on the platform.
    s.Format(L"%ld %lu %d %u %x %X %08x", LONG{-7}, ULONG{4000000000u}, 42, 7u, 255u, 255u, 0xBEEFu);
    EXPECT_EQ(s, L"-7 4000000000 42 7 ff FF 0000beef");

    s.Format(L"%02d/%02d/%d  %02d:%02d AM", 3, 4, 2024, 0, 5);
    EXPECT_EQ(s, L"03/04/2024  00:05 AM");

    // 2.25 is exact in binary, so %5.1f meets a true tie and rounds it to the even digit, giving "
    // 2.2".
    s.Format(L"%.2f GB|%.2f MB|%lld Bytes|%5.1f", 1.0, 1.5, 1023LL, 2.25);
    EXPECT_EQ(s, L"1.00 GB|1.50 MB|1023 Bytes|  2.2");

    s.Format(L"%-6s|%6s|%.2s|%%|%5c", L"ab", L"cd", L"xyz", L'q');
    EXPECT_EQ(s, L"ab    |    cd|xy|%|    q");

    s.Format(L"%*d|%-*d|", 4, 7, 3, 8);
    EXPECT_EQ(s, L"   7|8  |");

    // A null wide string prints as "(null)".
    s.Format(L"%s", static_cast<const wchar_t*>(nullptr));
    EXPECT_EQ(s, L"(null)");

    s.Format(L"%s and %s", CString(L"one").GetString(), L"two");
    s.AppendFormat(L" (%d)", 2);
    EXPECT_EQ(s, L"one and two (2)");
}

TEST(CStringFormat, LongTextsAreNotCut)
{
    const std::wstring longText(5000, L'z');
    CString s;
    // The expected 5304 characters are the 5000 z's, the 300 zero-padded digits and the four
    // brackets, so Format must not stop at any fixed buffer size.
    s.Format(L"[%s][%0300d]", longText.c_str(), 1);
    EXPECT_EQ(s.GetLength(), 5000 + 300 + 4);
}

TEST(CString, Operations)
{
    CString s(L"Hello World");
    EXPECT_EQ(s.GetLength(), 11);
    EXPECT_EQ(s.Left(5), L"Hello");
    EXPECT_EQ(s.Right(5), L"World");
    // Counts past the end are clamped: Right(50) gives the whole string, Mid(40) gives an empty
    // one and GetAt(50) gives a null character.
    EXPECT_EQ(s.Right(50), L"Hello World");
    EXPECT_EQ(s.Mid(6), L"World");
    EXPECT_EQ(s.Mid(6, 2), L"Wo");
    EXPECT_EQ(s.Mid(40), L"");
    EXPECT_EQ(s.Find(L'o'), 4);
    EXPECT_EQ(s.Find(L'o', 5), 7);
    EXPECT_EQ(s.Find(L"World"), 6);
    EXPECT_EQ(s.Find(L'q'), -1);
    EXPECT_EQ(s.ReverseFind(L'o'), 7);
    EXPECT_EQ(s.CompareNoCase(L"hello world"), 0);
    EXPECT_NE(s.Compare(L"hello world"), 0);
    EXPECT_EQ(s.GetAt(50), L'\0');

    CString t(L"  a\\b\\c  ");
    t.Trim();
    EXPECT_EQ(t, L"a\\b\\c");
    EXPECT_EQ(t.Replace(L"\\", L"/"), 2);
    EXPECT_EQ(t, L"a/b/c");
    t.MakeUpper();
    EXPECT_EQ(t, L"A/B/C");
    t.Insert(0, L'x');
    // Insert gives "xA/B/C", then Delete(1, 2) removes "A/" and leaves "xB/C".
    t.Delete(1, 2);
    EXPECT_EQ(t, L"xB/C");

    int start = 0;
    CString list(L"1,2,,3");
    std::vector<std::wstring> tokens;
    // Tokenize skips the empty field between the two commas. It sets start to -1 once no token is
    // left, so the loop tests start rather than the token, and "1,2,,3" yields three tokens.
    for (CString token = list.Tokenize(L",", start); start != -1; token = list.Tokenize(L",", start))
        tokens.push_back(token.str());
    EXPECT_EQ(tokens, (std::vector<std::wstring>{L"1", L"2", L"3"}));

    CString buffer;
    // GetBuffer(10) gives room for at least ten characters. ReleaseBuffer with no length measures
    // up to the first null, which here is 2.
    wchar_t* raw = buffer.GetBuffer(10);
    raw[0] = L'o';
    raw[1] = L'k';
    raw[2] = L'\0';
    buffer.ReleaseBuffer();
    EXPECT_EQ(buffer, L"ok");

    // A narrow string is read as UTF-8, so the two bytes C3 A9 become the single character é.
    EXPECT_EQ(CString("caf\xC3\xA9"), L"caf\u00e9");
    EXPECT_EQ(CString(L"a") + L"b" + CString(L"c") + L'd', L"abcd");
}

} // namespace
