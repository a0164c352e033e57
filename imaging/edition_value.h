// A fact of the results road that differs between the two programs, kept as
// data: each program's value side by side, chosen by the running edition in
// this one place.
#pragma once

#include "edition_identity.h"

template <typename T>
struct EditionValue {
    T calvether{};
    T brunsolt{};

    T Get() const { return IsBrunsolt() ? brunsolt : calvether; }
};

// nullptr: no text (no box, nothing written).
using EditionText = EditionValue<const wchar_t*>;
using EditionFlag = EditionValue<bool>;

// Either program the same.
template <typename T>
constexpr EditionValue<T> Both(T value)
{
    return EditionValue<T>{value, value};
}
