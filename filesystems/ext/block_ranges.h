// Blocks met so far, kept as disjoint stretches: groups whose inode tables
// overlap (or are one table) have each block read once, and memory grows
// with the number of stretches, not with the blocks they cover.
#pragma once

#include "platform/win32/win_types.h"

#include <algorithm>
#include <iterator>
#include <map>

class BlockRanges {
public:
    // Calls fresh(first, count) for each stretch of [first, first + count)
    // not met before, in order, then counts the whole range as met.
    template <typename Fresh>
    void Claim(UINT64 first, UINT64 count, Fresh fresh)
    {
        if (count == 0)
            return;
        const UINT64 end = first + count < first ? ~UINT64{0} : first + count;
        // The stretches that touch or overlap the range, from the last one
        // starting at or before it.
        auto at = m_ranges.upper_bound(first);
        if (at != m_ranges.begin() && std::prev(at)->second >= first)
            --at;
        UINT64 from = first;
        UINT64 low = first;
        UINT64 high = end;
        auto erase = at;
        for (; at != m_ranges.end() && at->first <= end; ++at) {
            if (at->first > from)
                fresh(from, at->first - from);
            from = std::max(from, at->second);
            low = std::min(low, at->first);
            high = std::max(high, at->second);
        }
        if (from < end)
            fresh(from, end - from);
        m_ranges.erase(erase, at);
        m_ranges.emplace(low, high);
    }

    void Clear() { m_ranges.clear(); }

private:
    // Start -> end (exclusive), disjoint and not touching.
    std::map<UINT64, UINT64> m_ranges;
};
