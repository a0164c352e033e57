// The CNIDs the record step has taken, so the first record of a CNID
// stays: one open-addressed array, held at most half full. CNID 0 is
// never taken, so it marks a free slot.
#pragma once

#include "platform/win32/win_types.h"

#include <cstddef>
#include <vector>

class CnidSet {
public:
    explicit CnidSet(std::size_t expected)
    {
        std::size_t slots = 64;
        while (slots < 2 * expected && slots < (std::size_t{1} << 31))
            slots *= 2;
        m_slots.assign(slots, 0);
    }

    // False when the CNID was taken before.
    bool Insert(UINT32 cnid)
    {
        if (2 * (m_count + 1) > m_slots.size())
            grow();
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = slotOf(cnid);; i = (i + 1) & mask) {
            if (m_slots[i] == cnid)
                return false;
            if (m_slots[i] == 0) {
                m_slots[i] = cnid;
                ++m_count;
                return true;
            }
        }
    }

private:
    std::size_t slotOf(UINT32 cnid) const
    {
        // CNIDs come in runs: the multiplication spreads them.
        return static_cast<std::size_t>((UINT64{cnid} * 0x9E3779B97F4A7C15ull) >> 32) & (m_slots.size() - 1);
    }

    void grow()
    {
        std::vector<UINT32> old(m_slots.size() * 2, 0);
        old.swap(m_slots);
        const std::size_t mask = m_slots.size() - 1;
        for (UINT32 cnid : old) {
            if (cnid == 0)
                continue;
            std::size_t i = slotOf(cnid);
            while (m_slots[i] != 0)
                i = (i + 1) & mask;
            m_slots[i] = cnid;
        }
    }

    std::vector<UINT32> m_slots;
    std::size_t m_count = 0;
};
