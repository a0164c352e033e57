// What the standard controls of the model share.
#pragma once

#include "platform/ui/control_messages.h"
#include "platform/ui/window_record.h"
#include "platform/ui/window_system.h"

#include <string>
#include <string_view>

namespace ui::detail {

// Makes the control state of type T unless the window has one already (a
// derived control made its own first).
template <typename T>
void EnsureState(HWND window)
{
    if (WindowRecord* record = FindWindowRecord(window); record != nullptr && !record->state)
        record->state = std::make_unique<T>();
}

// The user can operate a control: it is shown and enabled and its
// top-level window is enabled (a modal box or dialog disables it).
bool AcceptsInput(HWND control);

// Tells the parent of a control about something that happened to it.
void NotifyParentCommand(HWND control, UINT code);

// Orders two texts as sorted controls and searches do, ignoring case:
// below 0, 0 or above 0.
int CompareNoCase(std::wstring_view a, std::wstring_view b);

// Buttons and the controls built on them.
struct ButtonState : ControlState {
    WPARAM check = BST_UNCHECKED;
    bool pressed = false;
    // Runs when the button was clicked, before its parent hears of it.
    virtual void OnClicked(HWND /*button*/) {}
};

struct ImageButtonState : ButtonState {
    int image = 0;
    std::wstring tooltip;
};

LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ImageButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT MenuButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT LinkProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT UpDownProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT TreeViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ListViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT HeaderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ToolTipProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace ui::detail
