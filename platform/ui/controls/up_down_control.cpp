// "msctls_updown32": a vertical pair of arrows. A press on the upper half
// steps towards the upper bound, on the lower half away from it; the parent
// is asked first (UDN_DELTAPOS) and may refuse the step.
#include "control_support.h"

#include <algorithm>

namespace ui::detail {
namespace {

// The defaults put lower above upper (100 and 0), so the range runs downwards; position 0 starts
// inside it. Either order is valid.
struct UpDownState : ControlState {
    int lower = 100;
    int upper = 0;
    int position = 0;
};

// Clamps within the span whatever the order of the bounds: with lower 100 and upper 0, 150 becomes
// 100 and -5 becomes 0.
int clampToRange(const UpDownState& state, int position)
{
    return std::clamp(position, std::min(state.lower, state.upper), std::max(state.lower, state.upper));
}

void step(HWND window, bool towardsUpper)
{
    auto* state = StateOf<UpDownState>(window);
    WindowRecord* record = FindWindowRecord(window);
    if (state == nullptr || record == nullptr)
        return;
    // This is the sign of a step towards upper: with lower 100 and upper 0 it is -1, so a press on
    // the upper half sends a delta of -1.
    const int up = state->upper >= state->lower ? 1 : -1;
    NMUPDOWN nm;
    nm.hdr.hwndFrom = window;
    nm.hdr.idFrom = static_cast<UINT_PTR>(record->id);
    nm.hdr.code = UDN_DELTAPOS;
    nm.iPos = state->position;
    nm.iDelta = towardsUpper ? up : -up;
    const HWND parent = record->parent;
    // The parent is told even at a bound: it may keep a value of its own.
    if (parent != nullptr &&
        SendMessageW(parent, WM_NOTIFY, static_cast<WPARAM>(nm.hdr.idFrom), reinterpret_cast<LPARAM>(&nm)) != 0)
        return;
    // The parent's handler has run during SendMessageW and may have destroyed the window, so the
    // state is looked up again rather than reusing the old pointer.
    state = StateOf<UpDownState>(window);
    if (state == nullptr)
        return;
    // The sum uses the notification's fields, so a parent that rewrote iPos or iDelta steers the
    // result, which is still clamped; for example, range 0..100, position 100 and delta 1 stays at
    // 100 with no change notification.
    const int next = clampToRange(*state, nm.iPos + nm.iDelta);
    if (next != state->position) {
        state->position = next;
        NotifyChanged(window, WindowChange::Content);
    }
}

} // namespace

LRESULT UpDownProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        EnsureState<UpDownState>(window);
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_LBUTTONDOWN: {
        if (!AcceptsInput(window))
            return 0;
        RECT client;
        GetClientRect(window, &client);
        // The cast to SHORT keeps a negative y signed. With client.bottom 20, a y of 9 steps
        // towards upper and a y of 10 steps away from it.
        const auto y = static_cast<SHORT>(HIWORD(lParam));
        step(window, y < client.bottom / 2);
        return 0;
    }
    case UDM_SETRANGE32: {
        auto* state = StateOf<UpDownState>(window);
        // Both bounds go through LONG so that the low 32 bits are read as signed values.
        state->lower = static_cast<int>(static_cast<LONG>(wParam));
        state->upper = static_cast<int>(static_cast<LONG>(lParam));
        // The current position is clamped into the new range, and Content is notified even if
        // nothing moved.
        state->position = clampToRange(*state, state->position);
        NotifyChanged(window, WindowChange::Content);
        return 0;
    }
    case UDM_GETRANGE32: {
        auto* state = StateOf<UpDownState>(window);
        // A null output pointer is simply skipped.
        if (auto* lower = reinterpret_cast<int*>(wParam))
            *lower = state->lower;
        if (auto* upper = reinterpret_cast<int*>(lParam))
            *upper = state->upper;
        return 0;
    }
    case UDM_SETPOS32: {
        auto* state = StateOf<UpDownState>(window);
        const int previous = state->position;
        state->position = clampToRange(*state, static_cast<int>(static_cast<LONG>(lParam)));
        if (state->position != previous)
            NotifyChanged(window, WindowChange::Content);
        // Returns the position from before the call, not the clamped new one.
        return previous;
    }
    case UDM_GETPOS32:
        return StateOf<UpDownState>(window)->position;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace ui::detail
