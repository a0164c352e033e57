// CWnd: a C++ object connected to a window of the model. Its messages go
// through the object's message map; what the map does not handle goes to
// the window's own procedure (a control's behaviour, the dialog's
// default). Methods may be called from any thread: the window functions
// they use carry the call to the user-interface thread.
#pragma once

#include "cmd_target.h"

#include "platform/ui/control_messages.h"
#include "platform/ui/ui_types.h"
#include "platform/ui/window_system.h"
#include "platform/win32/cstring.h"
#include "platform/win32/message_box.h"

class CFont;
class CWnd;

struct CPoint : POINT {
    CPoint() = default;
    CPoint(int px, int py)
    {
        x = px;
        y = py;
    }
    explicit CPoint(LPARAM packed)
    {
        x = static_cast<SHORT>(LOWORD(packed));
        y = static_cast<SHORT>(HIWORD(packed));
    }
};

struct CRect : RECT {
    CRect() = default;
    CRect(int l, int t, int r, int b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// What DoDataExchange works with.
class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;

    HWND m_hWnd = nullptr;

    // The object of a window: the connected one, or else a temporary
    // object of the calling thread that stands for it.
    static CWnd* FromHandle(HWND window);
    static CWnd* FromHandlePermanent(HWND window);

    BOOL Attach(HWND window);
    HWND Detach();
    // Connects the object to an existing window (a control of a dialog):
    // its messages now pass the object's map first.
    BOOL SubclassWindow(HWND window);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    void SetWindowText(LPCWSTR text);
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;
    BOOL ShowWindow(int command);
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowVisible() const;
    BOOL IsWindowEnabled() const;
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;
    void SetDlgItemText(int id, LPCWSTR text);
    int GetDlgItemText(int id, CString& text) const;
    CWnd* GetParent() const;
    DWORD GetStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void GetWindowRect(RECT* rect) const;
    void GetClientRect(RECT* rect) const;
    CWnd* SetFocus();
    void SetFont(CFont* font, BOOL redraw = TRUE);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    // A caption of nullptr is the application's name.
    int MessageBox(LPCWSTR text, LPCWSTR caption = nullptr, UINT type = MB_OK);

    UINT_PTR SetTimer(UINT_PTR id, UINT milliseconds, TIMERPROC procedure);
    BOOL KillTimer(UINT_PTR id);

    // The model shows no cursor; kept for the pages that ask for one.
    void BeginWaitCursor() {}
    void EndWaitCursor() {}

    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual BOOL DestroyWindow();

    // Overridables.
    virtual BOOL PreTranslateMessage(MSG* message);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A notification of this control that its parent reflected to it.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual void DoDataExchange(CDataExchange* exchange);
    virtual void PreSubclassWindow();
    // Runs after the window is gone; the base does nothing. A window that
    // owns its object deletes it here.
    virtual void PostNcDestroy();

protected:
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam) { return DefWindowProc(message, wParam, lParam); }

    WNDPROC m_pfnSuper = nullptr;

private:
    friend LRESULT AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    bool m_temporary = false;
};

// The window procedure of every window connected to a CWnd.
LRESULT AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Offers a message to the PreTranslateMessage of its window and that
// window's parents up to the top-level window; TRUE when one took it.
BOOL AfxPreTranslateMessage(MSG* message);

// Connects `control` to the dialog's control `id` the first time.
void DDX_Control(CDataExchange* exchange, int id, CWnd& control);

namespace afx_detail {
template <auto F>
bool MouseThunk(CCmdTarget* target, UINT, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    (static_cast<ClassOf<F>*>(target)->*F)(static_cast<UINT>(wParam), CPoint(lParam));
    *result = 0;
    return true;
}

template <auto F>
bool HitTestThunk(CCmdTarget* target, UINT, WPARAM, LPARAM lParam, LRESULT* result)
{
    *result = (static_cast<ClassOf<F>*>(target)->*F)(CPoint(lParam));
    return true;
}
} // namespace afx_detail
