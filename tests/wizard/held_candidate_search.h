// An advanced-options page whose candidate search is held where a test
// wants it: at the first progress position the search sends once the
// page's parser has found what the test asks for. The positions the page
// was sent are kept, so a test sees where the search went on to.
#pragma once

#include "wizard/advance_options.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace held_search {

struct Hold {
    std::mutex lock;
    std::condition_variable changed;
    HANDLE worker = nullptr;
    std::vector<WPARAM> positions;

    // Waits until the worker is held — stopped at its next call into the
    // window layer — and gives its handle.
    HANDLE WaitForHeld();
    std::vector<WPARAM> Positions();
};

class HeldAdvancedOptions : public advanceOptions {
public:
    // `found` tells, on the user-interface thread, whether the parser has
    // found enough for the search to be held.
    HeldAdvancedOptions(Hold& hold, std::function<bool(VolumeParser&)> found)
        : m_hold(hold), m_found(std::move(found))
    {
    }

protected:
    afx_msg LRESULT OnProgressPosHeld(WPARAM position, LPARAM unused);
    DECLARE_MESSAGE_MAP()

private:
    Hold& m_hold;
    std::function<bool(VolumeParser&)> m_found;
    bool m_held = false;
};

} // namespace held_search
