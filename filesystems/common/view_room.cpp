/*
 * Takes bytes from a room refreshed from the process budget every 16 MiB taken; a later look can
 * shrink the room but never grow it.
 */
#include "view_room.h"

#include "memory_budget.h"

#include <algorithm>

bool ViewRoom::Take(UINT64 bytes)
{
    if (!m_looked || m_takenSinceLook >= kLookAgainAfter) {
        const UINT64 now = MemoryBudget::ForProcess().Left();
        m_left = m_looked ? std::min(m_left, now) : now;
        m_looked = true;
        m_takenSinceLook = 0;
    }
    if (bytes > m_left)
        return false;
    m_left -= bytes;
    m_takenSinceLook += bytes;
    return true;
}
