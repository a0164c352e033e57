// What the records of one long parse may take. A hostile volume can make
// every 32 bytes a record: past what the process may hold, the parse keeps
// what fits and says so instead of failing for want of memory.
#pragma once

#include "platform/win32/win_types.h"

class MemoryBudget {
public:
    // Half of what the process may still take (the least of the machine's
    // available memory and the address space left within the process's
    // limit): the other half stays for the tree, the page and the saves.
    static MemoryBudget ForProcess();

    explicit MemoryBudget(UINT64 bytes) : m_left(bytes) {}

    // Takes the bytes from what is left; false (nothing taken) when they
    // do not fit, and from then on the budget stays spent.
    bool Take(UINT64 bytes)
    {
        if (m_spent || bytes > m_left) {
            m_spent = true;
            return false;
        }
        m_left -= bytes;
        return true;
    }
    bool Spent() const { return m_spent; }
    UINT64 Left() const { return m_left; }

private:
    UINT64 m_left;
    bool m_spent = false;
};

// The bytes a wide name takes beyond the record holding it: its characters
// and terminator, on the heap once they outgrow the string's own room.
UINT64 HeldNameBytes(int characters);
