// LZNT1, the compression of NTFS compression units: chunks of up to 4096
// bytes, each with a 16-bit header (low 12 bits: data length - 1; bit 15:
// compressed), made of flag bytes that govern eight tokens each: a literal
// byte, or a 16-bit back-reference whose split between length and distance
// depends on how much of the chunk has been produced.
#pragma once

#include "platform/win32/win_types.h"

#include <cstddef>

// One compression unit being decompressed.
struct Lznt1State {
    const BYTE* input = nullptr;
    std::size_t inputLength = 0;
    BYTE* output = nullptr;
    std::size_t capacity = 0;
    std::size_t produced = 0;
};

enum class Lznt1Overflow {
    // A back-reference that would pass the output's capacity is an error.
    Fail,
    // It is copied up to the capacity and decompression goes on.
    Clamp,
};

// Returns 0 when the input was decoded, 1 at an error; `produced` holds the
// bytes decoded up to there in both cases. Nothing is ever written past
// `capacity`.
int DecodeLznt1(Lznt1State& state, Lznt1Overflow overflow);
