#include "memory_budget.h"

#include "platform/win32/process_api.h"

#include <algorithm>

MemoryBudget MemoryBudget::ForProcess()
{
    MEMORYSTATUSEX status;
    if (!GlobalMemoryStatusEx(&status))
        return MemoryBudget(0);
    UINT64 room = status.ullAvailVirtual;
    // Without a figure for the machine the address space alone bounds it.
    if (status.ullAvailPhys != 0)
        room = std::min(room, status.ullAvailPhys);
    return MemoryBudget(room / 2);
}

UINT64 HeldNameBytes(int characters)
{
    // A string keeps up to 3 wide characters in itself; a longer one takes
    // a heap block of its characters and terminator, in steps of 16 bytes
    // with 8 of bookkeeping.
    if (characters <= 3)
        return 0;
    const UINT64 bytes = (UINT64(characters) + 1) * sizeof(wchar_t) + 8;
    return (bytes + 15) / 16 * 16;
}
