// "MenuButton": an image button that pops up its menu when pressed. The
// parent hears BN_CLICKED after the menu closed and reads the chosen
// command with MBM_GETMENURESULT (0 when the menu was dismissed).
#include "control_support.h"

#include "platform/ui/menu.h"

namespace ui::detail {
namespace {

struct MenuButtonState : ImageButtonState {
    HMENU menu = nullptr;
    UINT result = 0;

    void OnClicked(HWND button) override
    {
        result = 0;
        if (menu != nullptr)
            result = static_cast<UINT>(
                TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, 0, 0, 0, button, nullptr));
    }
};

} // namespace

LRESULT MenuButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        EnsureState<MenuButtonState>(window);
        return ImageButtonProc(window, message, wParam, lParam);
    case MBM_SETMENU:
        StateOf<MenuButtonState>(window)->menu = reinterpret_cast<HMENU>(lParam);
        NotifyChanged(window, WindowChange::Content);
        return 0;
    case MBM_GETMENU:
        return reinterpret_cast<LRESULT>(StateOf<MenuButtonState>(window)->menu);
    case MBM_GETMENURESULT:
        return static_cast<LRESULT>(StateOf<MenuButtonState>(window)->result);
    default:
        return ImageButtonProc(window, message, wParam, lParam);
    }
}

} // namespace ui::detail
