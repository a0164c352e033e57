// Finds the first entry of a match table whose pattern lies in a 512-byte
// sector. Entries are tested in table order in meaning, but not in work:
// each entry is filed under the two sector positions of its first two
// fixed (non-wildcard) pattern bytes, and a sector looks up the byte pair
// at each such position pair in a table, so only the entries whose first
// two fixed bytes are there are compared in full. Entries with fewer than
// two fixed bytes are compared at every sector.
#pragma once

#include "settings_record.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

constexpr std::size_t kSectorBytes = 512;

// One signature of the match table: entry j is type j's start signature at
// its offset, entry N + j its end signature at offset 0.
struct MatchEntry {
    BYTE length = 0;
    std::size_t typeIndex = 0;
    INT32 offset = 0;
    std::array<BYTE, kSignatureCapacity> pattern{};
};

// A signature of 0 or 1 byte never matches, nor one that would reach
// before or past the sector.
bool MatchEntryUsable(const MatchEntry& entry);
// The pattern against the sector, 0x2A matching any byte; the entry must
// be usable.
bool MatchEntryMatches(const MatchEntry& entry, const BYTE* sector);

class SignatureMatcher {
public:
    static constexpr std::size_t kNoMatch = std::numeric_limits<std::size_t>::max();

    SignatureMatcher() = default;
    explicit SignatureMatcher(std::vector<MatchEntry> entries);

    // The index of the first entry that matches, or kNoMatch.
    std::size_t FirstMatch(const BYTE* sector) const;
    const std::vector<MatchEntry>& Entries() const { return m_entries; }

private:
    // The entries filed under one pair of sector positions.
    struct Probe {
        std::uint16_t first = 0;
        std::uint16_t second = 0;
        // A bit per byte pair that some entry here has.
        std::vector<std::uint64_t> seen;
        // (byte pair, entry index), sorted.
        std::vector<std::pair<std::uint16_t, std::uint32_t>> candidates;
    };

    std::vector<MatchEntry> m_entries;
    std::vector<Probe> m_probes;
    // Usable entries with fewer than two fixed bytes, in table order.
    std::vector<std::uint32_t> m_everySector;
};
