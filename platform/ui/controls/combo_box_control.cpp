// "ComboBox": a drop-down list of texts with item data; with CBS_SORT new
// texts are placed in order, compared without regard to case.
#include "control_support.h"

#include <vector>

namespace ui::detail {
namespace {

// Each inserted item starts with data 0.
struct ComboItem {
    std::wstring text;
    LPARAM data = 0;
};

struct ComboState : ControlState {
    std::vector<ComboItem> items;
    // Either -1 (nothing selected) or the index of an existing item; inserts and deletes below
    // keep it pointing at the same item.
    int selection = -1;
};

bool startsWithNoCase(const std::wstring& text, const std::wstring& prefix)
{
    // An empty prefix matches every item.
    return text.size() >= prefix.size() && CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

LRESULT insert(HWND window, int index, const std::wstring& text)
{
    auto* state = StateOf<ComboState>(window);
    const int count = static_cast<int>(state->items.size());
    // A negative index or one past the end appends: with 3 items, -1 inserts at 3.
    if (index < 0 || index > count)
        index = count;
    state->items.insert(state->items.begin() + index, ComboItem{text, 0});
    // Keeps the same item selected. With the selection at 2, an insert at 1 moves it to 3. A
    // selection of -1 never moves, since the index is never below 0.
    if (state->selection >= index)
        ++state->selection;
    NotifyChanged(window, WindowChange::Content);
    return index;
}

// Searches from the item after `start` round to `start` itself.
LRESULT find(ComboState& state, int start, const std::wstring& text, bool exact)
{
    const int count = static_cast<int>(state.items.size());
    if (count == 0)
        return CB_ERR;
    // An out-of-range start is treated as -1, so the search begins at item 0.
    if (start < -1 || start >= count)
        start = -1;
    for (int step = 1; step <= count; ++step) {
        // With 4 items and start 2 the order is 3, 0, 1, 2; with start -1 it is 0, 1, 2, 3.
        const int i = (start + step) % count;
        const std::wstring& item = state.items[static_cast<std::size_t>(i)].text;
        if (exact ? CompareNoCase(item, text) == 0 : startsWithNoCase(item, text))
            return i;
    }
    return CB_ERR;
}

LRESULT select(HWND window, int index)
{
    auto* state = StateOf<ComboState>(window);
    // An invalid index clears the selection and returns CB_ERR; the backend hears only of a real
    // change.
    const bool valid = index >= 0 && index < static_cast<int>(state->items.size());
    const int selection = valid ? index : -1;
    if (selection != state->selection) {
        state->selection = selection;
        NotifyChanged(window, WindowChange::Content);
    }
    return valid ? index : CB_ERR;
}

} // namespace

LRESULT ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only the messages that carry a text have one in lParam (item data
    // is any number).
    const auto argumentText = [lParam] {
        const auto* text = reinterpret_cast<LPCWSTR>(lParam);
        return std::wstring(text == nullptr ? L"" : text);
    };
    switch (message) {
    case WM_NCCREATE:
        EnsureState<ComboState>(window);
        return DefWindowProcW(window, message, wParam, lParam);
    case CB_ADDSTRING: {
        const std::wstring argument = argumentText();
        auto* state = StateOf<ComboState>(window);
        int index = static_cast<int>(state->items.size());
        // Stops at the first item that compares higher, so equal texts go after the ones already
        // there: adding "B" to "a", "b", "b", "c" gives index 3.
        if ((FindWindowRecord(window)->style & CBS_SORT) != 0) {
            index = 0;
            while (index < static_cast<int>(state->items.size()) &&
                   CompareNoCase(state->items[static_cast<std::size_t>(index)].text, argument) <= 0)
                ++index;
        }
        return insert(window, index, argument);
    }
    case CB_INSERTSTRING:
        // Going through LONG makes a wParam of -1 negative, so insert appends the text.
        return insert(window, static_cast<int>(static_cast<LONG>(wParam)), argumentText());
    case CB_DELETESTRING: {
        auto* state = StateOf<ComboState>(window);
        const auto index = static_cast<int>(static_cast<LONG>(wParam));
        if (index < 0 || index >= static_cast<int>(state->items.size()))
            return CB_ERR;
        state->items.erase(state->items.begin() + index);
        // Deleting the selected item clears the selection; a selection after the deleted item
        // moves down one place to stay on the same item.
        if (state->selection == index)
            state->selection = -1;
        else if (state->selection > index)
            --state->selection;
        NotifyChanged(window, WindowChange::Content);
        // The answer is the number of items left.
        return static_cast<LRESULT>(state->items.size());
    }
    case CB_RESETCONTENT: {
        auto* state = StateOf<ComboState>(window);
        state->items.clear();
        state->selection = -1;
        NotifyChanged(window, WindowChange::Content);
        return 0;
    }
    case CB_GETCOUNT:
        return static_cast<LRESULT>(StateOf<ComboState>(window)->items.size());
    case CB_GETCURSEL:
        return StateOf<ComboState>(window)->selection;
    case CB_SETCURSEL:
        return select(window, static_cast<int>(static_cast<LONG>(wParam)));
    case CB_GETLBTEXTLEN:
    case CB_GETLBTEXT: {
        auto* state = StateOf<ComboState>(window);
        const auto index = static_cast<int>(static_cast<LONG>(wParam));
        if (index < 0 || index >= static_cast<int>(state->items.size()))
            return CB_ERR;
        const std::wstring& item = state->items[static_cast<std::size_t>(index)].text;
        if (message == CB_GETLBTEXTLEN)
            return static_cast<LRESULT>(item.size());
        // As on the platform the buffer must hold the whole text.
        return CopyText(item, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(item.size()) + 1);
    }
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
        return find(*StateOf<ComboState>(window), static_cast<int>(static_cast<LONG>(wParam)), argumentText(),
                    message == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
        const LRESULT index =
            find(*StateOf<ComboState>(window), static_cast<int>(static_cast<LONG>(wParam)), argumentText(), false);
        // With no match the selection is left as it was.
        return index == CB_ERR ? CB_ERR : select(window, static_cast<int>(index));
    }
    case CB_SETITEMDATA:
    case CB_GETITEMDATA: {
        auto* state = StateOf<ComboState>(window);
        const auto index = static_cast<int>(static_cast<LONG>(wParam));
        if (index < 0 || index >= static_cast<int>(state->items.size()))
            return CB_ERR;
        auto& item = state->items[static_cast<std::size_t>(index)];
        if (message == CB_SETITEMDATA)
            item.data = lParam;
        // Setting returns 0; getting returns the stored data.
        return message == CB_SETITEMDATA ? 0 : item.data;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        // The text of a drop-down list is its selected item.
        auto* state = StateOf<ComboState>(window);
        const std::wstring selected =
            state->selection < 0 ? std::wstring() : state->items[static_cast<std::size_t>(state->selection)].text;
        if (message == WM_GETTEXTLENGTH)
            return static_cast<LRESULT>(selected.size());
        return CopyText(selected, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam));
    }
    default:
        // Every other message gets the default window handling.
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace ui::detail
