#include "view_room.h"

#include "memory_budget.h"

bool ViewRoom::Take(UINT64 bytes)
{
    if (!m_looked) {
        m_left = MemoryBudget::ForProcess().Left();
        m_looked = true;
    }
    if (bytes > m_left)
        return false;
    m_left -= bytes;
    return true;
}
