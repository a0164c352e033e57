// "Static": text, pictures and separator lines.
#include "control_support.h"

namespace ui::detail {
namespace {

struct StaticState : ControlState {
    // The image index is taken from wParam as it stands and only stored, returned and redrawn
    // here.
    int image = 0;
};

} // namespace

LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        EnsureState<StaticState>(window);
        return DefWindowProcW(window, message, wParam, lParam);
    case CTLM_SETIMAGE:
        // Stores the index, redraws and returns 0, not the previous index.
        StateOf<StaticState>(window)->image = static_cast<int>(wParam);
        NotifyChanged(window, WindowChange::Content);
        return 0;
    case CTLM_GETIMAGE:
        return StateOf<StaticState>(window)->image;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace ui::detail
