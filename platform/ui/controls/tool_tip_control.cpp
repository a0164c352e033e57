// "tooltips_class32".
#include "control_support.h"

#include "platform/ui/tool_tip.h"

#include <algorithm>
#include <vector>

namespace ui::detail {
namespace {

// A tool is known by its window and id together. Its rect is tested against mouse positions
// relayed from that window. With callback set, the text is asked for at each mouse move instead of
// being held.
struct Tool {
    HWND window = nullptr;
    UINT_PTR id = 0;
    RECT rect;
    bool callback = false;
    std::wstring text;
};

// maxWidth is -1 until set, and is only stored and returned. relayed counts every TTM_RELAYEVENT,
// including messages that are not mouse moves and those sent while inactive. shown is the text
// found at the last tracked move.
struct ToolTipState : ControlState {
    std::vector<Tool> tools;
    int maxWidth = -1;
    bool active = true;
    long long relayed = 0;
    std::wstring shown;
};

ToolTipState* tipOf(HWND window) { return StateOf<ToolTipState>(window); }

std::vector<Tool>::iterator findTool(ToolTipState& s, HWND window, UINT_PTR id)
{
    // Returns end() when no tool has this window and id.
    return std::find_if(s.tools.begin(), s.tools.end(), [&](const Tool& t) { return t.window == window && t.id == id; });
}

// The text of the tool under a mouse move, asked of its window when the
// tool has none of its own.
void track(HWND tip, const MSG& message)
{
    ToolTipState* s = tipOf(tip);
    std::wstring text;
    // The halves are read as signed, so a position left of or above the window gives negative
    // coordinates.
    const POINT pt{static_cast<SHORT>(LOWORD(message.lParam)), static_cast<SHORT>(HIWORD(message.lParam))};
    for (const Tool& tool : s->tools) {
        // The first matching tool in the order added wins. Right and bottom edges are outside the
        // rect. When no tool matches, the text stays empty.
        if (tool.window != message.hwnd || pt.x < tool.rect.left || pt.x >= tool.rect.right || pt.y < tool.rect.top ||
            pt.y >= tool.rect.bottom)
            continue;
        if (!tool.callback) {
            text = tool.text;
            break;
        }
        NMTTDISPINFOW info;
        info.hdr.hwndFrom = tip;
        info.hdr.idFrom = tool.id;
        info.hdr.code = TTN_GETDISPINFOW;
        const HWND target = tool.window;
        SendMessageW(target, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&info));
        // Uses lpszText when the window pointed it at a string, otherwise the szText buffer.
        text = info.lpszText != nullptr && info.lpszText != LPSTR_TEXTCALLBACKW ? info.lpszText : info.szText;
        break;
    }
    // Looked up again because the window's notification handler runs arbitrary code while the
    // message is handled.
    s = tipOf(tip);
    // Redraws only on a change, including the change to empty when the mouse leaves every tool.
    if (s != nullptr && s->shown != text) {
        s->shown = text;
        NotifyChanged(tip, WindowChange::Content);
    }
}

} // namespace

LRESULT ToolTipProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        EnsureState<ToolTipState>(window);
        return DefWindowProcW(window, message, wParam, lParam);
    case TTM_ACTIVATE:
        tipOf(window)->active = wParam != 0;
        return 0;
    case TTM_ADDTOOLW: {
        const auto* info = reinterpret_cast<const TOOLINFOW*>(lParam);
        if (info == nullptr)
            return FALSE;
        ToolTipState* s = tipOf(window);
        Tool tool;
        tool.window = info->hwnd;
        tool.id = info->uId;
        tool.rect = info->rect;
        tool.callback = info->lpszText == LPSTR_TEXTCALLBACKW;
        if (!tool.callback && info->lpszText != nullptr)
            tool.text = info->lpszText;
        // Adding a tool with a window and id already present replaces that tool rather than adding
        // a second one.
        auto it = findTool(*s, tool.window, tool.id);
        if (it != s->tools.end())
            *it = tool;
        else
            s->tools.push_back(tool);
        return TRUE;
    }
    case TTM_DELTOOLW: {
        const auto* info = reinterpret_cast<const TOOLINFOW*>(lParam);
        ToolTipState* s = tipOf(window);
        if (info != nullptr) {
            auto it = findTool(*s, info->hwnd, info->uId);
            if (it != s->tools.end())
                s->tools.erase(it);
        }
        return 0;
    }
    case TTM_GETTOOLCOUNT:
        return static_cast<LRESULT>(tipOf(window)->tools.size());
    case TTM_SETMAXTIPWIDTH: {
        ToolTipState* s = tipOf(window);
        const int previous = s->maxWidth;
        s->maxWidth = static_cast<int>(lParam);
        return previous;
    }
    case TTM_GETMAXTIPWIDTH:
        return tipOf(window)->maxWidth;
    case TTM_RELAYEVENT: {
        const auto* relayed = reinterpret_cast<const MSG*>(lParam);
        ToolTipState* s = tipOf(window);
        ++s->relayed;
        // Only mouse moves while active update the shown text; an inactive tip keeps its last
        // text.
        if (relayed != nullptr && relayed->message == WM_MOUSEMOVE && s->active)
            track(window, *relayed);
        return 0;
    }
    case TTM_GETSHOWNTEXT: {
        const std::wstring& shown = tipOf(window)->shown;
        // With no buffer, returns the length in characters without the NUL; otherwise wParam is
        // the buffer's size.
        if (lParam == 0)
            return static_cast<LRESULT>(shown.size());
        return CopyText(shown, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam));
    }
    case TTM_GETRELAYCOUNT:
        return static_cast<LRESULT>(tipOf(window)->relayed);
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace ui::detail
