/*
 * Decompresses one LZNT1 compression unit into the caller's buffer described by Lznt1State.
 * DecodeLznt1 walks the chunk headers, copying full-size stored chunks verbatim and passing every
 * other chunk to decodeChunk, which appends literals and back-references at `produced`. `produced`
 * runs across all chunks, so a back-reference distance is checked against all output so far, while
 * the length/distance split is measured from the current chunk's start. Both functions return 0 on
 * success and 1 on error.
 */
#include "lznt1.h"

#include <cstring>

namespace {

constexpr std::size_t kChunkBytes = 4096;

unsigned le16(const BYTE* at) { return static_cast<unsigned>(at[0]) | (static_cast<unsigned>(at[1]) << 8); }

// Decodes one compressed chunk [start, end) of the input.
int decodeChunk(Lznt1State& s, std::size_t start, std::size_t end, Lznt1Overflow overflow)
{
    // Where this chunk's output starts; the token split depends on the offset from here.
    const std::size_t chunkOut = s.produced;
    std::size_t in = start;
    while (in < end) {
        const unsigned flags = s.input[in++];
        for (unsigned bit = 0; bit < 8; ++bit) {
            // Input ending partway through a flag group ends the chunk without error.
            if (in >= end)
                return 0;
            if ((flags & (1u << bit)) == 0) {
                // A literal past capacity is an error in either overflow mode.
                if (s.produced >= s.capacity)
                    return 1;
                s.output[s.produced++] = s.input[in++];
                continue;
            }
            if (in + 2 > end)
                return 1;
            const unsigned token = le16(s.input + in);
            in += 2;
            const std::size_t position = s.produced - chunkOut;
            // A back-reference as the chunk's first output has nothing to refer to.
            if (position == 0)
                return 1;
            // The further into the chunk, the more bits the distance takes.
            unsigned shift = 0;
            // Example: at position 100, p goes 99, 49, 24, 12, so shift is 3: 9 length bits
            // (lengths 3 to 514) and 7 distance bits (1 to 128).
            for (std::size_t p = position - 1; p >= 16 && shift < 12; p >>= 1)
                ++shift;
            const unsigned lengthBits = 12 - shift;
            const std::size_t length = (token & ((1u << lengthBits) - 1)) + 3;
            const std::size_t distance = (static_cast<std::size_t>(token) >> lengthBits) + 1;
            if (distance > s.produced)
                return 1;
            std::size_t copy = length;
            // Under Clamp, produced then equals capacity: a later literal fails, a later reference
            // copies nothing.
            if (copy > s.capacity - s.produced) {
                if (overflow == Lznt1Overflow::Fail)
                    return 1;
                copy = s.capacity - s.produced;
            }
            // Byte by byte: an overlapping copy repeats what it just wrote.
            for (std::size_t i = 0; i < copy; ++i) {
                s.output[s.produced] = s.output[s.produced - distance];
                ++s.produced;
            }
        }
    }
    return 0;
}

} // namespace

int DecodeLznt1(Lznt1State& s, Lznt1Overflow overflow)
{
    std::size_t at = 0;
    // Fewer than two bytes left ends the walk; a lone trailing byte is ignored.
    while (s.inputLength - at >= 2) {
        const unsigned header = le16(s.input + at);
        // A zero length field marks the end of the data and returns success.
        if ((header & 0x0FFF) == 0)
            return 0;
        const std::size_t length = (header & 0x0FFF) + 1;
        const std::size_t start = at + 2;
        if (length > s.inputLength - start)
            return 1;
        const std::size_t end = start + length;
        if ((header & 0x8000) == 0 && length == kChunkBytes) {
            // A stored chunk that does not fit fails even under Clamp.
            if (kChunkBytes > s.capacity - s.produced)
                return 1;
            std::memcpy(s.output + s.produced, s.input + start, kChunkBytes);
            s.produced += kChunkBytes;
        } else if (decodeChunk(s, start, end, overflow) != 0) {
            return 1;
        }
        at = end;
    }
    return 0;
}
