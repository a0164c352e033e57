/*
 * Builds lookup structures from a match table once, then reports the lowest-indexed entry that
 * matches a sector. The constructor checks each entry and files it in one of two places. An entry
 * with two fixed bytes goes into the Probe for the sector positions of those bytes, which gets one
 * bit in its presence set and a sorted (pair, index) candidate. Any other usable entry goes into
 * m_everySector. FirstMatch walks every probe and then m_everySector, and only lowers `best`. The
 * tables never change after construction.
 */
#include "signature_matcher.h"

#include <algorithm>
#include <map>

namespace {
// One bit for each possible 16-bit byte pair, so `seen` holds 65536 / 64 = 1024 words.
constexpr std::size_t kPairs = 65536;
}

bool MatchEntryUsable(const MatchEntry& entry)
{
    // The sign test comes first, so a negative offset never reaches the cast. Offset 510 with
    // length 2 ends at 512 and is kept; offset 511 with length 2 reaches 513 and is dropped.
    return entry.length >= 2 && entry.length <= kSignatureCapacity && entry.offset >= 0 &&
           static_cast<std::size_t>(entry.offset) + entry.length <= kSectorBytes;
}

bool MatchEntryMatches(const MatchEntry& entry, const BYTE* sector)
{
    const BYTE* at = sector + entry.offset;
    for (std::size_t i = 0; i < entry.length; ++i)
        if (entry.pattern[i] != kWildcardByte && entry.pattern[i] != at[i])
            return false;
    return true;
}

SignatureMatcher::SignatureMatcher(std::vector<MatchEntry> entries) : m_entries(std::move(entries))
{
    // Entries whose first two fixed bytes sit at the same sector positions share one probe.
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::size_t> probeOf;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const MatchEntry& entry = m_entries[i];
        // An unusable entry is filed nowhere, so FirstMatch can never return it.
        if (!MatchEntryUsable(entry))
            continue;
        std::size_t fixed[2] = {};
        std::size_t found = 0;
        // Only the first two fixed bytes are indexed; any later ones are checked by
        // MatchEntryMatches alone.
        for (std::size_t k = 0; k < entry.length && found < 2; ++k)
            if (entry.pattern[k] != kWildcardByte)
                fixed[found++] = k;
        if (found < 2) {
            // Pushed as i rises, so this list stays in ascending index order.
            m_everySector.push_back(static_cast<std::uint32_t>(i));
            continue;
        }
        // A usable entry ends within 512 bytes, so these positions fit in 16 bits.
        const auto first = static_cast<std::uint16_t>(static_cast<std::size_t>(entry.offset) + fixed[0]);
        const auto second = static_cast<std::uint16_t>(static_cast<std::size_t>(entry.offset) + fixed[1]);
        auto [slot, added] = probeOf.try_emplace({first, second}, m_probes.size());
        if (added) {
            Probe probe;
            probe.first = first;
            probe.second = second;
            probe.seen.assign(kPairs / 64, 0);
            m_probes.push_back(std::move(probe));
        }
        Probe& probe = m_probes[slot->second];
        // The first fixed byte is the low half: bytes 0x12 then 0x34 give pair 0x3412.
        const auto pair = static_cast<std::uint16_t>(entry.pattern[fixed[0]] | (entry.pattern[fixed[1]] << 8));
        // Pair 0x3412 (13330) sets bit 13330 % 64 = 18 of word 13330 / 64 = 208.
        probe.seen[pair / 64] |= std::uint64_t{1} << (pair % 64);
        probe.candidates.emplace_back(pair, static_cast<std::uint32_t>(i));
    }
    // Sorting by pair and then index keeps each pair's entries in table order.
    for (Probe& probe : m_probes)
        std::sort(probe.candidates.begin(), probe.candidates.end());
}

std::size_t SignatureMatcher::FirstMatch(const BYTE* sector) const
{
    // kNoMatch is the largest size_t, so `< best` admits every index until something matches.
    std::size_t best = kNoMatch;
    for (const Probe& probe : m_probes) {
        const auto pair = static_cast<std::uint16_t>(sector[probe.first] | (sector[probe.second] << 8));
        // A clear bit means no entry of this probe has that pair, so the search is skipped.
        if ((probe.seen[pair / 64] & (std::uint64_t{1} << (pair % 64))) == 0)
            continue;
        // Index 0 sorts first, so this lands on the pair's first candidate.
        auto at = std::lower_bound(probe.candidates.begin(), probe.candidates.end(),
                                   std::pair<std::uint16_t, std::uint32_t>{pair, 0});
        // Candidates of one pair are in table order: the first full match
        // is this probe's best, and none after `best` can win.
        for (; at != probe.candidates.end() && at->first == pair && at->second < best; ++at) {
            if (MatchEntryMatches(m_entries[at->second], sector)) {
                best = at->second;
                break;
            }
        }
    }
    // Checked after the probes, yet still yields the lowest matching index, because the list is
    // ascending and it stops at `best`.
    for (const std::uint32_t index : m_everySector) {
        if (index >= best)
            break;
        if (MatchEntryMatches(m_entries[index], sector)) {
            best = index;
            break;
        }
    }
    return best;
}
