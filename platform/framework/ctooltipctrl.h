// CToolTipCtrl: a tooltip control made as a hidden child of its window.
#pragma once

#include "cwnd.h"

#include "platform/ui/tool_tip.h"

class CToolTipCtrl : public CWnd {
public:
    BOOL Create(CWnd* parent, DWORD style = 0)
    {
        if (parent == nullptr)
            return FALSE;
        // Only the caller's style bits join WS_CHILD; the window starts without WS_VISIBLE and
        // with no size, as a child of the parent's window, and Attach binds it to this object.
        HWND tip = ::CreateWindowExW(0, L"tooltips_class32", L"", WS_CHILD | style, 0, 0, 0, 0, parent->m_hWnd, nullptr,
                                     nullptr, nullptr);
        return tip != nullptr && Attach(tip) ? TRUE : FALSE;
    }
    BOOL AddTool(TOOLINFOW* info) { return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(info))); }
    void DelTool(CWnd* window, UINT_PTR id)
    {
        // Only hwnd and uId are set, as those identify the tool to delete.
        TOOLINFOW info;
        info.hwnd = window == nullptr ? nullptr : window->m_hWnd;
        info.uId = id;
        SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    }
    int SetMaxTipWidth(int width) { return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, width)); }
    int GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
    // Passes a mouse message on to the tooltip so it can tell when to show a tip.
    void RelayEvent(MSG* message) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(message)); }
};
