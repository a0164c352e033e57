// "Edit": a single-line edit. Typing arrives as WM_CHAR; ES_NUMBER takes
// digits only and ES_READONLY nothing.
#include "control_support.h"

#include <algorithm>
#include <cwctype>

namespace ui::detail {
namespace {

// Selection as character offsets into the window's text. clampSelection restores the rule that 0
// <= selStart <= selEnd <= text length. Before that runs, the offsets can be anything EM_SETSEL
// stored.
struct EditState : ControlState {
    int selStart = 0;
    int selEnd = 0;
};

// Clamps each end into the text and then puts the ends in order. For example, with offsets 7 and 3
// on a text of length 5, clamping gives 5 and 3, and the swap makes the selection 3..5.
void clampSelection(EditState& state, const std::wstring& text)
{
    const int length = static_cast<int>(text.size());
    state.selStart = std::clamp(state.selStart, 0, length);
    state.selEnd = std::clamp(state.selEnd, 0, length);
    if (state.selStart > state.selEnd)
        std::swap(state.selStart, state.selEnd);
}

void replaceSelection(HWND window, const std::wstring& replacement)
{
    WindowRecord* record = FindWindowRecord(window);
    auto* state = StateOf<EditState>(window);
    // Clamping first keeps the offsets and count passed to replace within the current text.
    clampSelection(*state, record->text);
    record->text.replace(static_cast<std::size_t>(state->selStart),
                         static_cast<std::size_t>(state->selEnd - state->selStart), replacement);
    // The caret lands just after the inserted text. For example, "abcdef" with selection 2..4 and
    // replacement "X" becomes "abXef" with an empty selection at 3.
    state->selStart += static_cast<int>(replacement.size());
    state->selEnd = state->selStart;
    // The model hears of the new text before the parent gets EN_UPDATE and then EN_CHANGE, in that
    // order.
    NotifyChanged(window, WindowChange::Text);
    NotifyParentCommand(window, EN_UPDATE);
    NotifyParentCommand(window, EN_CHANGE);
}

// Handles one typed character and always returns 0. A control that cannot take input, or that is
// read-only, ignores it; backspace deletes; anything else replaces the selection.
LRESULT typeCharacter(HWND window, wchar_t ch)
{
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || !AcceptsInput(window) || (record->style & ES_READONLY) != 0)
        return 0;
    auto* state = StateOf<EditState>(window);
    if (ch == static_cast<wchar_t>(VK_BACK)) {
        clampSelection(*state, record->text);
        // With no selection, backspace widens it one character to the left. For example, "abcd"
        // with the caret at 3 gives selection 2..3, and the text becomes "abd" with the caret at
        // 2. At offset 0 the empty replacement leaves the text as it is but still notifies.
        if (state->selStart == state->selEnd && state->selStart > 0)
            --state->selStart;
        replaceSelection(window, L"");
        return 0;
    }
    // The digit test comes before the control-character test, so with ES_NUMBER every non-digit is
    // dropped here. Without it, control characters such as tab or return are dropped by the next
    // test.
    if ((record->style & ES_NUMBER) != 0 && !std::iswdigit(static_cast<wint_t>(ch)))
        return 0;
    if (std::iswcntrl(static_cast<wint_t>(ch)))
        return 0;
    replaceSelection(window, std::wstring(1, ch));
    return 0;
}

} // namespace

LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        // The state is made at WM_NCCREATE so every later message, including WM_SETTEXT during
        // creation, finds it.
        EnsureState<EditState>(window);
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_SETTEXT: {
        // DefWindowProcW stores the new text first. The selection is then reset to the start and
        // the parent is notified as for typing, but NotifyChanged is not called here.
        const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
        auto* state = StateOf<EditState>(window);
        state->selStart = state->selEnd = 0;
        NotifyParentCommand(window, EN_UPDATE);
        NotifyParentCommand(window, EN_CHANGE);
        return result;
    }
    case WM_CHAR:
        return typeCharacter(window, static_cast<wchar_t>(wParam));
    case EM_SETSEL: {
        auto* state = StateOf<EditState>(window);
        const int length = static_cast<int>(FindWindowRecord(window)->text.size());
        // Going through LONG keeps -1 negative. A negative start or end stands for the end of the
        // text, so (0, -1) selects all of it, and reversed ends are put in order by
        // clampSelection.
        const auto start = static_cast<int>(static_cast<LONG>(wParam));
        const auto end = static_cast<int>(static_cast<LONG>(lParam));
        state->selStart = start < 0 ? length : start;
        state->selEnd = end < 0 ? length : end;
        clampSelection(*state, FindWindowRecord(window)->text);
        return 0;
    }
    case EM_GETSEL: {
        auto* state = StateOf<EditState>(window);
        // Each pointer is optional and written only when non-zero. The return value also packs
        // both ends, but MAKELPARAM keeps only 16 bits of each.
        if (wParam != 0)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(state->selStart);
        if (lParam != 0)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(state->selEnd);
        return MAKELPARAM(state->selStart, state->selEnd);
    }
    case EM_REPLACESEL: {
        const auto* text = reinterpret_cast<LPCWSTR>(lParam);
        // A null text counts as empty, so the message then just deletes the selection.
        replaceSelection(window, text == nullptr ? L"" : text);
        return 0;
    }
    case EM_SETREADONLY: {
        WindowRecord* record = FindWindowRecord(window);
        // Only the style bit changes; the stored text and selection stay as they are.
        if (wParam != 0)
            record->style |= ES_READONLY;
        else
            record->style &= ~ES_READONLY;
        NotifyChanged(window, WindowChange::Style);
        return TRUE;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace ui::detail
