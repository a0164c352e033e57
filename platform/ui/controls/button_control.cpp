// "Button": push buttons, check boxes, radio buttons and group boxes.
#include "control_support.h"

#include "platform/ui/window_system.h"

namespace ui::detail {
namespace {

DWORD typeOf(HWND window)
{
    WindowRecord* record = FindWindowRecord(window);
    // A window without a record counts as a push button.
    return record == nullptr ? BS_PUSHBUTTON : (record->style & BS_TYPEMASK);
}

void setCheck(HWND window, WPARAM check)
{
    auto* state = StateOf<ButtonState>(window);
    // Windows without button state are ignored, and the backend hears of a change only when the
    // value really changes.
    if (state != nullptr && state->check != check) {
        state->check = check;
        NotifyChanged(window, WindowChange::Content);
    }
}

// Auto radio buttons of one group: from the sibling with WS_GROUP at or
// before the button to the next sibling with WS_GROUP.
void uncheckOtherRadios(HWND window)
{
    WindowRecord* record = FindWindowRecord(window);
    WindowRecord* parent = record == nullptr ? nullptr : FindWindowRecord(record->parent);
    if (parent == nullptr)
        return;
    const auto& siblings = parent->children;
    std::size_t self = 0;
    // Finds the button's place among its parent's children; if it is not there, nothing is
    // unchecked.
    while (self < siblings.size() && siblings[self] != window)
        ++self;
    if (self == siblings.size())
        return;
    auto startsGroup = [&](std::size_t i) {
        WindowRecord* sibling = FindWindowRecord(siblings[i]);
        return sibling != nullptr && (sibling->style & WS_GROUP) != 0;
    };
    std::size_t first = self;
    // Walks back to the nearest sibling with WS_GROUP, or to the first child. With siblings
    // A(WS_GROUP), B, C, D(WS_GROUP) and the button C, first becomes 0, and the loop visits A and
    // B but stops at D.
    while (first > 0 && !startsGroup(first))
        --first;
    for (std::size_t i = first; i < siblings.size(); ++i) {
        // Only a WS_GROUP after the button ends the group, so a button that starts its own group
        // still clears the siblings that follow it.
        if (i > self && startsGroup(i))
            break;
        WindowRecord* sibling = FindWindowRecord(siblings[i]);
        // Only auto radio buttons are cleared; other controls in the group keep their state.
        if (sibling != nullptr && siblings[i] != window && sibling->className == L"Button" &&
            (sibling->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            setCheck(siblings[i], BST_UNCHECKED);
    }
}

void click(HWND window)
{
    auto* state = StateOf<ButtonState>(window);
    if (state == nullptr)
        return;
    switch (typeOf(window)) {
    // Group boxes neither change nor notify their parent.
    case BS_GROUPBOX:
        return;
    case BS_AUTOCHECKBOX:
        setCheck(window, state->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
        break;
    case BS_AUTO3STATE:
        // Cycles unchecked (0), checked (1), indeterminate (2), then back to 0.
        setCheck(window, (state->check + 1) % 3);
        break;
    case BS_AUTORADIOBUTTON:
        setCheck(window, BST_CHECKED);
        uncheckOtherRadios(window);
        break;
    default:
        break;
    }
    // The button's own handler runs first. It may destroy the window, so the parent is told only
    // if the window still exists.
    state->OnClicked(window);
    if (IsWindow(window))
        NotifyParentCommand(window, BN_CLICKED);
}

} // namespace

LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        // Creates the button state before the default creation handling, so every later message
        // finds it.
        EnsureState<ButtonState>(window);
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_LBUTTONDOWN:
        // A press is recorded only when the control accepts input; a group box never takes one.
        if (AcceptsInput(window) && typeOf(window) != BS_GROUPBOX) {
            StateOf<ButtonState>(window)->pressed = true;
            SetFocus(window);
        }
        return 0;
    case WM_LBUTTONUP: {
        auto* state = StateOf<ButtonState>(window);
        // A click needs a press and a release on this button; input is checked again because the
        // control may have been disabled or hidden in between.
        if (state != nullptr && state->pressed) {
            state->pressed = false;
            if (AcceptsInput(window))
                click(window);
        }
        return 0;
    }
    case BM_CLICK:
        // Unlike a mouse click, only the enabled state is checked here, so a hidden button can
        // still be clicked this way.
        if (IsWindowEnabled(window))
            click(window);
        return 0;
    case BM_GETCHECK:
        return static_cast<LRESULT>(StateOf<ButtonState>(window)->check);
    case BM_SETCHECK:
        setCheck(window, wParam);
        return 0;
    case BM_GETSTATE: {
        auto* state = StateOf<ButtonState>(window);
        return static_cast<LRESULT>(state->check) | (state->pressed ? BST_PUSHED : 0);
    }
    case BM_SETSTATE:
        // Sets only the pressed look, with no click and no change notice.
        StateOf<ButtonState>(window)->pressed = wParam != 0;
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Handles the picture and tooltip messages itself and sends every other message to ButtonProc, so
// pressing and clicking work as in a push button.
LRESULT ImageButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        EnsureState<ImageButtonState>(window);
        return DefWindowProcW(window, message, wParam, lParam);
    case CTLM_SETIMAGE:
        StateOf<ImageButtonState>(window)->image = static_cast<int>(wParam);
        NotifyChanged(window, WindowChange::Content);
        return 0;
    case CTLM_GETIMAGE:
        return StateOf<ImageButtonState>(window)->image;
    case CTLM_SETTOOLTIP: {
        const auto* text = reinterpret_cast<LPCWSTR>(lParam);
        // A null text stores an empty tooltip.
        StateOf<ImageButtonState>(window)->tooltip = text == nullptr ? L"" : text;
        NotifyChanged(window, WindowChange::Content);
        return 0;
    }
    case CTLM_GETTOOLTIP: {
        const std::wstring& tooltip = StateOf<ImageButtonState>(window)->tooltip;
        // A null buffer asks only for the length, so a caller can size its buffer first.
        if (lParam == 0)
            return static_cast<LRESULT>(tooltip.size());
        return CopyText(tooltip, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam));
    }
    default:
        return ButtonProc(window, message, wParam, lParam);
    }
}

} // namespace ui::detail
