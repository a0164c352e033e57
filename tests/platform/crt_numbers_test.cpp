/*
 * Checks that _wtoi64 skips leading blanks, takes one optional sign and reads digits until the
 * first character that is not a digit. When no digit comes it gives 0, and values beyond the int64
 * range are clamped to the nearest end of that range.
 */
#include "platform/win32/crt_numbers.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>

namespace {

TEST(CrtNumbers, Wtoi64ReadsTheLeadingNumber)
{
    // The clamping rows reach one step past each end of the range and far beyond it, and each must
    // land exactly on kMax or kMin.
    constexpr INT64 kMax = std::numeric_limits<INT64>::max();
    constexpr INT64 kMin = std::numeric_limits<INT64>::min();
    const struct {
        const wchar_t* text;
        INT64 value;
    } cases[] = {
        {L"0", 0},
        {L"2048", 2048},
        {L"  \t+63", 63},
        {L"-1", -1},
        {L"4095 sectors", 4095},
        {L"12x34", 12},
        {L"", 0},
        {L"abc", 0},
        {L"-", 0},
        {L"9223372036854775807", kMax},
        {L"9223372036854775808", kMax},
        {L"99999999999999999999999", kMax},
        {L"-9223372036854775808", kMin},
        {L"-9223372036854775809", kMin},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(_wtoi64(cases[i].text), cases[i].value) << "case " << i;
    // A null pointer gives 0, like an empty text.
    EXPECT_EQ(_wtoi64(nullptr), 0);
}

} // namespace
