// "msctls_progress32": a progress bar with a 32-bit range and position.
#include "control_support.h"

#include <algorithm>

namespace ui::detail {
namespace {

// The bounds may arrive in either order; position is kept between the smaller and the larger of
// them, and step is what PBM_STEPIT adds.
struct ProgressState : ControlState {
    int low = 0;
    int high = 100;
    int position = 0;
    int step = 10;
};

// Returns the old position. The clamp uses the smaller and larger bound, so a reversed range still
// holds: with low 100 and high 0, a position of 150 becomes 100. The window redraws only when the
// position moved.
LRESULT setPosition(HWND window, int position)
{
    auto* state = StateOf<ProgressState>(window);
    const int previous = state->position;
    state->position = std::clamp(position, std::min(state->low, state->high), std::max(state->low, state->high));
    if (state->position != previous)
        NotifyChanged(window, WindowChange::Content);
    return previous;
}

LRESULT setRange(HWND window, int low, int high)
{
    auto* state = StateOf<ProgressState>(window);
    // The old range comes back packed as two 16-bit words, low in the low word.
    const LRESULT previous = MAKELPARAM(state->low, state->high);
    state->low = low;
    state->high = high;
    NotifyChanged(window, WindowChange::Content);
    // A new range can leave the old position outside it, so the position is clamped again.
    setPosition(window, state->position);
    return previous;
}

} // namespace

LRESULT ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        EnsureState<ProgressState>(window);
        return DefWindowProcW(window, message, wParam, lParam);
    case PBM_SETRANGE:
        // Each half of lParam is a signed 16-bit bound.
        return setRange(window, static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
    case PBM_SETRANGE32:
        return setRange(window, static_cast<int>(static_cast<LONG>(wParam)), static_cast<int>(static_cast<LONG>(lParam)));
    case PBM_SETPOS:
        return setPosition(window, static_cast<int>(static_cast<LONG>(wParam)));
    case PBM_DELTAPOS:
        return setPosition(window, StateOf<ProgressState>(window)->position + static_cast<int>(static_cast<LONG>(wParam)));
    case PBM_GETPOS:
        return StateOf<ProgressState>(window)->position;
    case PBM_GETRANGE: {
        auto* state = StateOf<ProgressState>(window);
        if (auto* range = reinterpret_cast<PBRANGE*>(lParam)) {
            range->iLow = state->low;
            range->iHigh = state->high;
        }
        // Fills the PBRANGE when one is given, and returns the low bound when wParam is nonzero,
        // otherwise the high bound.
        return wParam != 0 ? state->low : state->high;
    }
    case PBM_SETSTEP: {
        auto* state = StateOf<ProgressState>(window);
        const int previous = state->step;
        state->step = static_cast<int>(static_cast<LONG>(wParam));
        return previous;
    }
    case PBM_STEPIT: {
        auto* state = StateOf<ProgressState>(window);
        int next = state->position + state->step;
        // Only running past high wraps around. With a range of 0 to 100, position 95 and step 10,
        // next is 105, which becomes 0 + 5 = 5. A negative step below low is clamped by
        // setPosition instead.
        if (next > state->high)
            next = state->low + (next - state->high);
        return setPosition(window, next);
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace ui::detail
