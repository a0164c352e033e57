/*
 * Parses leading decimal text into 64-bit and 32-bit integers, saturating at the type's limits
 * instead of wrapping.
 */
#include "crt_numbers.h"

#include <algorithm>
#include <cwctype>
#include <limits>

INT64 _wtoi64(const wchar_t* text)
{
    if (text == nullptr)
        return 0;
    while (std::iswspace(static_cast<wint_t>(*text)))
        ++text;
    bool negative = false;
    if (*text == L'+' || *text == L'-')
        negative = *text++ == L'-';
    // Accumulated as a negative number, which reaches the smallest value.
    constexpr INT64 kMin = std::numeric_limits<INT64>::min();
    INT64 value = 0;
    for (; *text >= L'0' && *text <= L'9'; ++text) {
        const int digit = *text - L'0';
        // The loop stops at the first digit that would take value below kMin and returns the
        // saturated limit. Division rounds toward zero, which keeps this test exact for negative
        // values.
        if (value < (kMin + digit) / 10)
            return negative ? kMin : std::numeric_limits<INT64>::max();
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The text 9223372036854775808 reaches kMin, which has no positive counterpart, so it gives
    // the largest value.
    return value == kMin ? std::numeric_limits<INT64>::max() : -value;
}

int _wtoi(const wchar_t* text)
{
    const INT64 value = _wtoi64(text);
    // For example, 3000000000 passes through the 64-bit parse unchanged and is clamped here to
    // 2147483647.
    return static_cast<int>(std::clamp<INT64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
