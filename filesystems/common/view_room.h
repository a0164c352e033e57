// What the results page's tree and file list may hold. A rebuild keeps its
// records within half of what the process may still take; the items and
// rows that show them take from half of what is left once the records
// are held (looked at when the first item below the root is counted), so
// a folder of millions is shown as far as that goes, and the page says
// what it left out, instead of ending the program for want of memory.
//
// Items and rows are made on the user-interface thread, or on the parse
// thread while that thread waits for it: one thread at a time.
#pragma once

#include "platform/win32/win_types.h"

class ViewRoom {
public:
    // A tree whose room is looked at with its first item.
    ViewRoom() = default;
    // A tree that may hold `bytes` (less when the process comes to hold
    // less, as below).
    explicit ViewRoom(UINT64 bytes) : m_looked(true), m_left(bytes) {}

    // A new tree: its first item looks at the process again.
    void Renew() { *this = ViewRoom(); }
    // Takes the bytes of an item or row; false (nothing taken) when they
    // do not fit. Every few megabytes taken the process is looked at
    // again and the room shrinks to half of what it may still take, when
    // that is less: what other work holds since (a search's or a save's
    // walk of a folder of millions, memory a finished worker leaves to its
    // heap) is no longer there for the tree.
    bool Take(UINT64 bytes);
    // Rows that are gone give their bytes back.
    void Give(UINT64 bytes) { m_left += bytes; }

private:
    static constexpr UINT64 kLookAgainAfter = 16 << 20;

    bool m_looked = false;
    UINT64 m_left = 0;
    // Taken since the process was last looked at.
    UINT64 m_takenSinceLook = 0;
};
