/*
 * Connects CWnd objects to window handles through a shared map guarded by a mutex, with a
 * per-thread cache of the last look-up that a change counter invalidates. SubclassWindow attaches
 * an object and points the window's procedure at AfxWndProc, which finds the object for each
 * message and calls WindowProc. WindowProc tries OnWndMsg and otherwise falls back to the saved
 * procedure or the default one. WM_COMMAND and WM_NOTIFY reach the sending control's OnChildNotify
 * before this object's map. WM_NCDESTROY ends the connection.
 */
#include "cwnd.h"

#include "cfont.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// Maps handles to their connected objects; only Attach and Detach change it, each under `lock` and
// each bumping `changes`.
struct WindowMap {
    std::mutex lock;
    std::unordered_map<HWND, CWnd*> permanent;
    // Counts the changes of `permanent` (made under the lock): an answer a
    // thread remembers holds while the count stays the same.
    std::atomic<std::uint64_t> changes{0};
};

// The window procedure asks for the object of every message, mostly of the
// same window as the message before: each thread remembers its last answer.
struct LastPermanent {
    HWND window = nullptr;
    CWnd* object = nullptr;
    // Starts at the largest count while the map's count starts at 0, so each thread's first
    // look-up goes to the map.
    std::uint64_t changes = ~std::uint64_t{0};
};
thread_local LastPermanent t_lastPermanent;

// Asked for every message: inlined, it costs the check of its guard.
[[gnu::always_inline]] inline WindowMap& windowMap()
{
    static WindowMap instance;
    return instance;
}

// Stand-ins for windows without an object, per thread. Handles are never
// reused, so a stand-in of a window that is gone is harmless.
thread_local std::unordered_map<HWND, std::unique_ptr<CWnd>> t_temporary;

} // namespace

CWnd::~CWnd()
{
    // Temporary objects never own their window, and an unconnected object has nothing to destroy.
    if (m_temporary || m_hWnd == nullptr)
        return;
    // A window still connected to an object that goes is destroyed with it.
    HWND window = m_hWnd;
    // Detaching and restoring the previous procedure first sends the messages DestroyWindow
    // produces to the window's own procedure rather than to AfxWndProc and this half-destroyed
    // object.
    Detach();
    ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    ::DestroyWindow(window);
}

CWnd* CWnd::FromHandlePermanent(HWND window)
{
    auto& map = windowMap();
    LastPermanent& last = t_lastPermanent;
    // Acquire pairs with the release increments in Attach and Detach: an unchanged count means the
    // remembered answer, including a remembered nullptr, is still current.
    if (last.window == window && last.changes == map.changes.load(std::memory_order_acquire))
        return last.object;
    std::lock_guard<std::mutex> guard(map.lock);
    auto it = map.permanent.find(window);
    CWnd* object = it == map.permanent.end() ? nullptr : it->second;
    last = LastPermanent{window, object, map.changes.load(std::memory_order_relaxed)};
    return object;
}

CWnd* CWnd::FromHandle(HWND window)
{
    if (window == nullptr)
        return nullptr;
    if (CWnd* permanent = FromHandlePermanent(window))
        return permanent;
    auto& slot = t_temporary[window];
    if (!slot) {
        slot = std::make_unique<CWnd>();
        slot->m_hWnd = window;
        slot->m_temporary = true;
    }
    return slot.get();
}

BOOL CWnd::Attach(HWND window)
{
    if (window == nullptr || m_hWnd != nullptr)
        return FALSE;
    auto& map = windowMap();
    std::lock_guard<std::mutex> guard(map.lock);
    map.permanent[window] = this;
    map.changes.fetch_add(1, std::memory_order_release);
    m_hWnd = window;
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND window = m_hWnd;
    if (window != nullptr) {
        auto& map = windowMap();
        std::lock_guard<std::mutex> guard(map.lock);
        auto it = map.permanent.find(window);
        // Erases only its own entry, so when another object has since attached the same window,
        // that mapping stays.
        if (it != map.permanent.end() && it->second == this) {
            map.permanent.erase(it);
            map.changes.fetch_add(1, std::memory_order_release);
        }
    }
    m_hWnd = nullptr;
    return window;
}

BOOL CWnd::SubclassWindow(HWND window)
{
    // IsWindow rejects stale handles, including the null one GetDlgItem returns for a missing
    // identifier; Attach then fails for an object already connected.
    if (!::IsWindow(window) || !Attach(window))
        return FALSE;
    // Runs before the procedure changes, so messages it sends still go straight to the control's
    // own procedure.
    PreSubclassWindow();
    // The previous procedure is kept in m_pfnSuper for DefWindowProc and for restoring it later.
    m_pfnSuper = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    return parent == nullptr ? FALSE : SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id)));
}

HWND CWnd::UnsubclassWindow()
{
    if (m_hWnd != nullptr && m_pfnSuper != nullptr)
        ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

void CWnd::SetWindowText(LPCWSTR text) { ::SetWindowTextW(m_hWnd, text); }

void CWnd::GetWindowText(CString& text) const
{
    const int length = ::GetWindowTextLengthW(m_hWnd);
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1);
    ::GetWindowTextW(m_hWnd, buffer.data(), static_cast<int>(buffer.size()));
    text = buffer.data();
}

int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
void CWnd::SetDlgItemText(int id, LPCWSTR text) { ::SetDlgItemTextW(m_hWnd, id, text); }

int CWnd::GetDlgItemText(int id, CString& text) const
{
    CWnd* item = GetDlgItem(id);
    if (item == nullptr) {
        text.Empty();
        return 0;
    }
    item->GetWindowText(text);
    return text.GetLength();
}

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT /*flags*/)
{
    const DWORD style = GetStyle();
    // Example: style 0x5, remove 0x1, add 0x8 gives 0xC; when the result equals the old style
    // nothing is written and FALSE comes back. `flags` is not used.
    const DWORD changed = (style & ~remove) | add;
    if (changed == style)
        return FALSE;
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(changed));
    return TRUE;
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) { ::MoveWindow(m_hWnd, x, y, width, height, repaint); }
void CWnd::GetWindowRect(RECT* rect) const { ::GetWindowRect(m_hWnd, rect); }
void CWnd::GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }

void CWnd::SetFont(CFont* font, BOOL redraw)
{
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font == nullptr ? nullptr : font->GetSafeHandle()), redraw);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

int CWnd::MessageBox(LPCWSTR text, LPCWSTR caption, UINT type)
{
    const std::wstring applicationName = ApplicationName();
    return ::MessageBoxW(m_hWnd, text, caption != nullptr ? caption : applicationName.c_str(), type);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT milliseconds, TIMERPROC procedure)
{
    return ::SetTimer(m_hWnd, id, milliseconds, procedure);
}

BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
    return TRUE;
}

BOOL CWnd::DestroyWindow() { return m_hWnd == nullptr ? FALSE : ::DestroyWindow(m_hWnd); }

BOOL CWnd::PreTranslateMessage(MSG* /*message*/) { return FALSE; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_COMMAND) {
        // An unhandled command returns FALSE so WindowProc falls back to DefWindowProc; a handled
        // one answers 0.
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *result = 0;
        return TRUE;
    }
    if (message == WM_NOTIFY)
        return OnNotify(wParam, lParam, result);
    // Other messages go to map entries of kind Message, and the thunk's own return decides whether
    // the message counts as handled.
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(AfxEntryKind::Message, message, 0, 0);
    if (entry == nullptr)
        return FALSE;
    return entry->thunk(this, 0, wParam, lParam, result) ? TRUE : FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const auto control = reinterpret_cast<HWND>(lParam);
    // A control's own handler of its notification comes first.
    if (control != nullptr) {
        if (CWnd* child = FromHandlePermanent(control)) {
            LRESULT result = 0;
            if (child->OnChildNotify(WM_COMMAND, wParam, lParam, &result))
                return TRUE;
        }
    }
    return OnCmdMsg(LOWORD(wParam), HIWORD(wParam), wParam, lParam);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header == nullptr)
        return FALSE;
    // Reflection comes first: an ON_NOTIFY_REFLECT handler ends the notification here, while an
    // ON_NOTIFY_REFLECT_EX handler that returns FALSE lets this window's own entry run too.
    if (CWnd* child = FromHandlePermanent(header->hwndFrom)) {
        if (child->OnChildNotify(WM_NOTIFY, wParam, lParam, result))
            return TRUE;
    }
    const AFX_MSGMAP_ENTRY* entry =
        FindMessageEntry(AfxEntryKind::Notify, WM_NOTIFY, header->code, static_cast<UINT>(header->idFrom));
    if (entry == nullptr)
        return FALSE;
    *result = 0;
    return entry->thunk(this, static_cast<UINT>(header->idFrom), wParam, lParam, result) ? TRUE : FALSE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const AFX_MSGMAP_ENTRY* entry = nullptr;
    if (message == WM_COMMAND)
        entry = FindMessageEntry(AfxEntryKind::CommandReflect, WM_COMMAND, HIWORD(wParam), 0);
    else if (message == WM_NOTIFY && lParam != 0)
        entry = FindMessageEntry(AfxEntryKind::NotifyReflect, WM_NOTIFY, reinterpret_cast<const NMHDR*>(lParam)->code, 0);
    if (entry == nullptr)
        return FALSE;
    *result = 0;
    return entry->thunk(this, 0, wParam, lParam, result) ? TRUE : FALSE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A subclassed window's unhandled messages go to the procedure it had before SubclassWindow;
    // an object without one uses the system default.
    if (m_pfnSuper != nullptr)
        return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

void CWnd::DoDataExchange(CDataExchange* /*exchange*/) {}
void CWnd::PreSubclassWindow() {}
void CWnd::PostNcDestroy() {}

LRESULT AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* object = CWnd::FromHandlePermanent(window);
    if (object == nullptr)
        return ::DefWindowProcW(window, message, wParam, lParam);
    if (message != WM_NCDESTROY)
        return object->WindowProc(message, wParam, lParam);
    // WM_NCDESTROY is the window's last message. After handling it, the object is detached and
    // forgets the old procedure, and PostNcDestroy comes last because the object may no longer
    // exist after it.
    const LRESULT result = object->WindowProc(message, wParam, lParam);
    object->Detach();
    object->m_pfnSuper = nullptr;
    object->PostNcDestroy();  // may delete the object
    return result;
}

BOOL AfxPreTranslateMessage(MSG* message)
{
    // Walks from the message's window up through its parents and stops after the first window
    // without WS_CHILD, so a dialog's PreTranslateMessage also sees messages of its controls.
    for (HWND window = message->hwnd; window != nullptr;) {
        if (CWnd* object = CWnd::FromHandlePermanent(window)) {
            if (object->PreTranslateMessage(message))
                return TRUE;
        }
        const auto style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE));
        if ((style & WS_CHILD) == 0)
            break;
        window = ::GetParent(window);
    }
    return FALSE;
}

void DDX_Control(CDataExchange* exchange, int id, CWnd& control)
{
    // Connects only once: a control that already has a window, or an exchange without a dialog, is
    // left alone, so repeated UpdateData calls do not subclass again.
    if (control.m_hWnd != nullptr || exchange == nullptr || exchange->m_pDlgWnd == nullptr)
        return;
    control.SubclassWindow(::GetDlgItem(exchange->m_pDlgWnd->m_hWnd, id));
}
