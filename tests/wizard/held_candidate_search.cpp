/*
 * Holds the advanced-options search's worker at a known point. HeldAdvancedOptions runs the page's
 * own progress handler, then records each position in the shared Hold. The first time the
 * predicate accepts the current parser, it suspends the worker and publishes its handle.
 * WaitForHeld waits for that handle, then for the thread to stop.
 */
#include "held_candidate_search.h"

#include "platform/backend/headless/driver.h"
#include "platform/win32/thread_api.h"

#include <chrono>

namespace held_search {

HANDLE Hold::WaitForHeld()
{
    std::unique_lock<std::mutex> guard(lock);
    // Throws after 60 seconds if no progress message ever met the predicate.
    if (!changed.wait_for(guard, std::chrono::seconds(60), [&] { return worker != nullptr; }))
        throw headless::DriverError("the search was never held");
    if (!WaitUntilThreadStops(worker, 30000))
        throw headless::DriverError("the search did not stop");
    return worker;
}

std::vector<WPARAM> Hold::Positions()
{
    std::lock_guard<std::mutex> guard(lock);
    return positions;
}

BEGIN_MESSAGE_MAP(HeldAdvancedOptions, advanceOptions)
    ON_MESSAGE(WM_WORKER_PROGRESS_POS, &HeldAdvancedOptions::OnProgressPosHeld)
END_MESSAGE_MAP()

LRESULT HeldAdvancedOptions::OnProgressPosHeld(WPARAM position, LPARAM unused)
{
    // The page's handler runs before any suspend, so the held position is already shown.
    const LRESULT result = OnProgressPos(position, unused);
    std::lock_guard<std::mutex> guard(m_hold.lock);
    m_hold.positions.push_back(position);
    // The worker waits for this message and stops at its next call into
    // the window layer.
    if (!m_held && worker != nullptr && currentParser != nullptr && m_found(*currentParser)) {
        // m_held limits the suspend to the first match.
        m_held = true;
        SuspendThread(worker->m_hThread);
        m_hold.worker = worker->m_hThread;
        m_hold.changed.notify_all();
    }
    return result;
}

} // namespace held_search
