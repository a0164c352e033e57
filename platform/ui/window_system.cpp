/*
 * Keeps a table of live window records behind the handles it hands out, together with the
 * top-level z-order, the registered classes and the focus, and implements the platform's window
 * functions on that table. Most public functions run their body through OnUiThread, so records are
 * read and changed on the user-interface thread, while a mutex guards the maps for lookups from
 * other threads. A record enters the table before WM_NCCREATE and WM_CREATE are sent, so a
 * procedure can find its window while it is being created. Destruction sends WM_DESTROY, destroys
 * the children depth first, then sends WM_NCDESTROY, and only after that drops the record. Changes
 * that a backend must show go out through NotifyChanged.
 */
#include "window_system.h"

#include "window_record.h"

#include "platform/win32/last_error.h"

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <map>
#include <mutex>
#include <unordered_map>

namespace ui::detail {
namespace {

// There is one instance, made by table(). A record lives exactly as long as its entry in
// `windows`, whose unique_ptr owns it.
struct WindowTable {
    // Guards the maps, not the records' contents. `windows` changes on the
    // user-interface thread only, under the lock.
    std::mutex lock;
    std::unordered_map<HWND, std::unique_ptr<WindowRecord>> windows;
    // Only top-level windows enter this list. CreateWindowExW and ShowWindow put a window at the
    // front, destroyTree takes it out, and DestroyAllWindows and GetActiveWindow walk it.
    std::vector<HWND> zOrder;  // top-level windows, front first
    // Lookups lower the name the same way, so a class is found whatever the case of the name.
    // Registering an existing name again replaces its procedure.
    std::map<std::wstring, WNDPROC> classes;  // keyed by lower-case name
    HWND focus = nullptr;
    // Each creation takes this value and then adds 0x10, so the first window is 0x10000 and the
    // second 0x10010. A handle is therefore never null.
    std::uintptr_t nextHandle = 0x10000;  // handles are never reused
    // The user-interface thread's last answer of FindWindowRecord: most
    // messages go to the window of the message before. Read and written by
    // that thread only; forgotten when a window goes.
    HWND lastWindow = nullptr;
    // destroyTree clears both cache fields whenever it erases any window, so the cache never
    // points at a freed record.
    WindowRecord* lastRecord = nullptr;
};

// Asked twice for every message: inlined, it costs the check of its guard.
[[gnu::always_inline]] inline WindowTable& table()
{
    // A function-local static is constructed once, on the first call from any thread, and lives
    // until the program exits.
    static WindowTable instance;
    return instance;
}

// Lowers one code unit at a time with std::towlower. Class registration and class lookup both use
// it.
std::wstring lowerCase(std::wstring text)
{
    for (auto& ch : text)
        ch = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(ch)));
    return text;
}

// Moves a top-level window to the front of zOrder, or inserts it there if it is absent. Erasing
// the old entry first keeps each handle in the list only once.
void bringToFront(HWND window)
{
    auto& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = std::find(t.zOrder.begin(), t.zOrder.end(), window);
    if (it != t.zOrder.end())
        t.zOrder.erase(it);
    t.zOrder.insert(t.zOrder.begin(), window);
}

// The record is looked up again after each sent message, because a procedure may destroy the
// window while handling it. The record leaves the table only after WM_NCDESTROY, so procedures can
// still reach the window during both messages.
void destroyTree(HWND window)
{
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr)
        return;
    // The flag is set before WM_DESTROY, so a DestroyWindow call made from inside the handler
    // fails instead of starting a second destruction.
    record->destroying = true;
    SendMessageW(window, WM_DESTROY, 0, 0);
    record = FindWindowRecord(window);
    if (record == nullptr)
        return;
    // This is a copy because each child's destroyTree erases that child from this record's
    // `children`, which would otherwise change the list during the loop.
    const std::vector<HWND> children = record->children;
    for (HWND child : children)
        destroyTree(child);
    ForgetTimersOf(window);
    // The recursion above has already run, so the backend hears of every child's destruction
    // before its parent's.
    if (Backend* backend = CurrentBackend())
        backend->WindowDestroyed(window);
    SendMessageW(window, WM_NCDESTROY, 0, 0);

    // The record is taken out of the table under the lock, but it is freed only when `gone` leaves
    // scope. That lets `gone->style` and `parent` still be used below.
    std::unique_ptr<WindowRecord> gone;
    HWND parent = nullptr;
    {
        auto& t = table();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.windows.find(window);
        // The window may already be gone if a handler destroyed it during WM_NCDESTROY; then
        // nothing is left to do.
        if (it == t.windows.end())
            return;
        gone = std::move(it->second);
        t.windows.erase(it);
        t.lastWindow = nullptr;
        t.lastRecord = nullptr;
        t.zOrder.erase(std::remove(t.zOrder.begin(), t.zOrder.end(), window), t.zOrder.end());
        if (t.focus == window)
            t.focus = nullptr;
        parent = gone->parent;
    }
    // Only a child is listed in its parent's `children`. For a top-level window, `parent` is the
    // owner, which does not list it.
    if ((gone->style & WS_CHILD) != 0) {
        if (WindowRecord* parentRecord = FindWindowRecord(parent)) {
            auto& siblings = parentRecord->children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
        }
    }
}

} // namespace

// When two messages in a row go to the same window, the second lookup costs one comparison. Only
// hits are cached, so an unknown handle is searched in the map every time.
WindowRecord* FindWindowRecordOnUiThread(HWND window)
{
    if (window == nullptr)
        return nullptr;
    auto& t = table();
    // Windows are made and destroyed on the user-interface thread only, so
    // that thread reads the map without the lock: no one else writes it.
    if (window == t.lastWindow)
        return t.lastRecord;
    auto it = t.windows.find(window);
    WindowRecord* record = it == t.windows.end() ? nullptr : it->second.get();
    if (record != nullptr) {
        t.lastWindow = window;
        t.lastRecord = record;
    }
    return record;
}

// On the user-interface thread this uses the cached, lock-free lookup. Any other thread takes the
// lock for the map search.
WindowRecord* FindWindowRecord(HWND window)
{
    if (window == nullptr)
        return nullptr;
    if (ui::IsUiThread())
        return FindWindowRecordOnUiThread(window);
    auto& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.windows.find(window);
    return it == t.windows.end() ? nullptr : it->second.get();
}

void NotifyChanged(HWND window, WindowChange change)
{
    if (Backend* backend = CurrentBackend())
        backend->WindowChanged(window, change);
}

// Climbs through parents while the record has WS_CHILD. It stops at the first top-level record, or
// at a child whose parent is gone, and returns that child. A null or unknown window gives nullptr.
HWND TopLevelOf(HWND window)
{
    WindowRecord* record = FindWindowRecord(window);
    while (record != nullptr && (record->style & WS_CHILD) != 0) {
        WindowRecord* parent = FindWindowRecord(record->parent);
        if (parent == nullptr)
            break;
        record = parent;
    }
    return record == nullptr ? nullptr : record->handle;
}

// Each pass destroys a fresh snapshot of zOrder, and passes repeat until the list is empty. This
// covers top-level windows created while others were being destroyed. A window already destroyed
// as an owned popup only makes its DestroyWindow call fail.
void DestroyAllWindows()
{
    for (;;) {
        std::vector<HWND> topLevel;
        {
            auto& t = table();
            std::lock_guard<std::mutex> guard(t.lock);
            topLevel = t.zOrder;
        }
        if (topLevel.empty())
            break;
        for (HWND window : topLevel)
            DestroyWindow(window);
    }
}

// Copies at most size - 1 characters so the terminator always fits. For "Hello" and size 4 it
// writes "Hel" and returns 3; size 1 gives an empty string and 0.
int CopyText(std::wstring_view text, LPWSTR buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    const int count = std::min(static_cast<int>(text.size()), size - 1);
    std::copy_n(text.begin(), count, buffer);
    buffer[count] = L'\0';
    return count;
}

} // namespace ui::detail

using namespace ui::detail;

// The atom is 0xC000 plus the class count after insertion, so a third distinct class gives 0xC003.
// CreateWindowExW looks classes up by name.
ATOM RegisterClassW(const WNDCLASSW* windowClass)
{
    // Without a class name or a procedure, registration fails with ERROR_INVALID_PARAMETER and
    // atom 0.
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr || windowClass->lpfnWndProc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.classes[lowerCase(windowClass->lpszClassName)] = windowClass->lpfnWndProc;
    return static_cast<ATOM>(0xC000 + t.classes.size());
}

// Steps run in this order: take a handle, check the parent, enter the record in the table (a
// top-level one also goes to the front of zOrder), add a child to its parent's list, then send
// WM_NCCREATE and WM_CREATE. The backend hears of the window only after both messages have
// succeeded.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR text, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID parameter)
{
    return OnUiThread<HWND>(
        [&]() -> HWND {
            auto& t = table();
            auto record = std::make_unique<WindowRecord>();
            {
                std::lock_guard<std::mutex> guard(t.lock);
                auto cls = t.classes.find(lowerCase(className == nullptr ? L"" : className));
                if (cls == t.classes.end()) {
                    SetLastError(1407); // ERROR_CANNOT_FIND_WND_CLASS
                    return nullptr;
                }
                record->procedure = cls->second;
                // The handle is taken under the same lock as the class lookup. An unknown class
                // uses up no handle, but a later failure such as a missing parent does.
                record->handle = reinterpret_cast<HWND>(t.nextHandle);
                t.nextHandle += 0x10;
            }
            const bool child = (style & WS_CHILD) != 0;
            // A child needs a live parent. A top-level window accepts any parent, or none.
            if (child && FindWindowRecord(parent) == nullptr) {
                SetLastError(1406); // ERROR_TLW_WITH_WSCHILD
                return nullptr;
            }
            record->className = className;
            record->style = style;
            record->exStyle = exStyle;
            record->text = text == nullptr ? L"" : text;
            // Width and height become the right and bottom edges: x 10 with width 100 gives left
            // 10 and right 110.
            record->rect = RECT{x, y, x + width, y + height};
            // A top-level window is owned by the top-level window of the
            // window given as its parent.
            record->parent = child ? parent : TopLevelOf(parent);
            // Only a child keeps the menu-or-id argument as its id; a top-level window gets 0.
            record->id = child ? static_cast<int>(reinterpret_cast<std::intptr_t>(menuOrId)) : 0;
            const HWND window = record->handle;
            {
                std::lock_guard<std::mutex> guard(t.lock);
                t.windows.emplace(window, std::move(record));
                if (!child)
                    t.zOrder.insert(t.zOrder.begin(), window);
            }
            if (child)
                FindWindowRecord(parent)->children.push_back(window);

            CREATESTRUCTW create;
            create.lpCreateParams = parameter;
            create.hInstance = instance;
            create.hMenu = menuOrId;
            create.hwndParent = parent;
            create.x = x;
            create.y = y;
            create.cx = width;
            create.cy = height;
            create.style = static_cast<LONG>(style);
            create.lpszName = text;
            create.lpszClass = className;
            create.dwExStyle = exStyle;
            // If WM_NCCREATE returns 0, WM_CREATE is never sent. If WM_CREATE returns -1, creation
            // is also aborted. Either way the half-made window goes through the normal destruction
            // path, so its procedure also gets WM_DESTROY and WM_NCDESTROY, and the caller gets
            // nullptr.
            if (!SendMessageW(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)) ||
                SendMessageW(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
                DestroyWindow(window);
                return nullptr;
            }
            if (ui::Backend* backend = ui::CurrentBackend())
                backend->WindowCreated(window);
            return window;
        },
        nullptr);
}

// Fails for an unknown handle or for one already being destroyed, which stops re-entry from
// handlers and from the owned-window loop. Owned top-level windows, found by scanning zOrder for
// records whose `parent` is this window, are destroyed first. Then destroyTree removes the window
// and its children.
BOOL DestroyWindow(HWND window)
{
    return OnUiThread<BOOL>(
        [&]() -> BOOL {
            WindowRecord* record = FindWindowRecord(window);
            if (record == nullptr || record->destroying) {
                SetLastError(1400); // ERROR_INVALID_WINDOW_HANDLE
                return FALSE;
            }
            // Owned top-level windows go before their owner.
            std::vector<HWND> owned;
            {
                auto& t = table();
                std::lock_guard<std::mutex> guard(t.lock);
                for (HWND candidate : t.zOrder) {
                    auto it = t.windows.find(candidate);
                    if (it != t.windows.end() && it->second->parent == window)
                        owned.push_back(candidate);
                }
            }
            // The flag is set before the owned windows go, so their handlers cannot start
            // destroying the owner in the meantime.
            record->destroying = true;
            for (HWND popup : owned)
                DestroyWindow(popup);
            destroyTree(window);
            return TRUE;
        },
        FALSE);
}

// Reads the map under the lock from any thread, without a round trip to the user-interface thread.
BOOL IsWindow(HWND window)
{
    auto& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.windows.count(window) != 0 ? TRUE : FALSE;
}

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return procedure == nullptr ? 0 : procedure(window, message, wParam, lParam);
}

// Text and font live in the record, and a change is reported to the backend. WM_CLOSE destroys the
// window, and any unlisted message gives 0.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr)
        return 0;
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_SETTEXT: {
        const auto* text = reinterpret_cast<LPCWSTR>(lParam);
        record->text = text == nullptr ? L"" : text;
        NotifyChanged(window, ui::WindowChange::Text);
        return TRUE;
    }
    case WM_GETTEXT:
        // wParam is the buffer size in characters. The result is the number of characters copied,
        // without the terminator.
        return CopyText(record->text, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(record->text.size());
    case WM_SETFONT:
        record->font = reinterpret_cast<HFONT>(wParam);
        NotifyChanged(window, ui::WindowChange::Font);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(record->font);
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of wParam are masked off before the comparison with SC_CLOSE.
        if ((wParam & 0xFFF0) == SC_CLOSE)
            SendMessageW(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_NCHITTEST:
        return HTCLIENT;
    default:
        return 0;
    }
}

// An unknown window and an unknown index both give 0, so a result of 0 cannot tell a failure from
// a stored zero.
LONG_PTR GetWindowLongPtrW(HWND window, int index)
{
    return OnUiThread<LONG_PTR>(
        [&]() -> LONG_PTR {
            WindowRecord* record = FindWindowRecord(window);
            if (record == nullptr)
                return 0;
            switch (index) {
            case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(record->procedure);
            case GWLP_ID: return record->id;
            case GWL_STYLE: return static_cast<LONG_PTR>(record->style);
            case GWL_EXSTYLE: return static_cast<LONG_PTR>(record->exStyle);
            case GWLP_USERDATA: return record->userData;
            default: return 0;
            }
        },
        0);
}

// Returns the previous value, or 0 for an unknown window or index. A style change notifies the
// backend once for each kind of change: visibility, enabling and any other bit. Toggling
// WS_VISIBLE alone therefore gives a single Shown notice.
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value)
{
    return OnUiThread<LONG_PTR>(
        [&]() -> LONG_PTR {
            WindowRecord* record = FindWindowRecord(window);
            if (record == nullptr)
                return 0;
            LONG_PTR previous = 0;
            switch (index) {
            case GWLP_WNDPROC:
                previous = reinterpret_cast<LONG_PTR>(record->procedure);
                record->procedure = reinterpret_cast<WNDPROC>(value);
                break;
            case GWLP_ID:
                previous = record->id;
                record->id = static_cast<int>(value);
                break;
            case GWL_STYLE: {
                previous = static_cast<LONG_PTR>(record->style);
                const DWORD old = record->style;
                record->style = static_cast<DWORD>(value);
                if ((old ^ record->style) & WS_VISIBLE)
                    NotifyChanged(window, ui::WindowChange::Shown);
                if ((old ^ record->style) & WS_DISABLED)
                    NotifyChanged(window, ui::WindowChange::Enabled);
                if ((old ^ record->style) & ~(WS_VISIBLE | WS_DISABLED))
                    NotifyChanged(window, ui::WindowChange::Style);
                break;
            }
            case GWL_EXSTYLE:
                previous = static_cast<LONG_PTR>(record->exStyle);
                record->exStyle = static_cast<DWORD>(value);
                // Unlike the style, the extended style notifies the backend even when the value is
                // unchanged.
                NotifyChanged(window, ui::WindowChange::Style);
                break;
            case GWLP_USERDATA:
                previous = record->userData;
                record->userData = value;
                break;
            default:
                break;
            }
            return previous;
        },
        0);
}

// Only SW_HIDE hides; every other command shows. WM_SHOWWINDOW is sent before the style bit
// changes, and the record is fetched again afterwards because the handler may destroy the window.
// A shown top-level window moves to the front of zOrder, even if it was already visible, unless
// the command is SW_SHOWNA. Returns the previous visibility.
BOOL ShowWindow(HWND window, int command)
{
    return OnUiThread<BOOL>(
        [&]() -> BOOL {
            WindowRecord* record = FindWindowRecord(window);
            if (record == nullptr)
                return FALSE;
            const bool wasVisible = (record->style & WS_VISIBLE) != 0;
            const bool show = command != SW_HIDE;
            if (show != wasVisible) {
                SendMessageW(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
                record = FindWindowRecord(window);
                if (record == nullptr)
                    return wasVisible ? TRUE : FALSE;
                if (show)
                    record->style |= WS_VISIBLE;
                else
                    record->style &= ~WS_VISIBLE;
                NotifyChanged(window, ui::WindowChange::Shown);
            }
            if (show && (record->style & WS_CHILD) == 0 && command != SW_SHOWNA)
                bringToFront(window);
            return wasVisible ? TRUE : FALSE;
        },
        FALSE);
}

// A window counts as visible only if it and every ancestor up to the first top-level one have
// WS_VISIBLE. A missing parent counts as hidden.
BOOL IsWindowVisible(HWND window)
{
    return OnUiThread<BOOL>(
        [&]() -> BOOL {
            WindowRecord* record = FindWindowRecord(window);
            if (record == nullptr)
                return FALSE;
            for (;;) {
                if ((record->style & WS_VISIBLE) == 0)
                    return FALSE;
                if ((record->style & WS_CHILD) == 0)
                    return TRUE;
                record = FindWindowRecord(record->parent);
                if (record == nullptr)
                    return FALSE;
            }
        },
        FALSE);
}

BOOL EnableWindow(HWND window, BOOL enable)
{
    return OnUiThread<BOOL>(
        [&]() -> BOOL {
            WindowRecord* record = FindWindowRecord(window);
            if (record == nullptr)
                return FALSE;
            const bool wasDisabled = (record->style & WS_DISABLED) != 0;
            // wasDisabled equal to enable means a change was asked for: the window is disabled and
            // enable is TRUE, or it is enabled and enable is FALSE. Returns TRUE when the window
            // was disabled before the call.
            if (wasDisabled == (enable != FALSE)) {
                if (enable)
                    record->style &= ~WS_DISABLED;
                else
                    record->style |= WS_DISABLED;
                NotifyChanged(window, ui::WindowChange::Enabled);
                SendMessageW(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
            }
            return wasDisabled ? TRUE : FALSE;
        },
        FALSE);
}

BOOL IsWindowEnabled(HWND window)
{
    return OnUiThread<BOOL>(
        [&]() -> BOOL {
            WindowRecord* record = FindWindowRecord(window);
            return record != nullptr && (record->style & WS_DISABLED) == 0 ? TRUE : FALSE;
        },
        FALSE);
}

BOOL SetWindowTextW(HWND window, LPCWSTR text)
{
    return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0 ? TRUE : FALSE;
}

int GetWindowTextW(HWND window, LPWSTR buffer, int size)
{
    // The buffer is emptied first, so it holds a terminated string even when nothing is copied
    // into it.
    if (buffer != nullptr && size > 0)
        buffer[0] = L'\0';
    return static_cast<int>(SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND window) { return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)); }

HWND GetParent(HWND window)
{
    return OnUiThread<HWND>(
        [&]() -> HWND {
            WindowRecord* record = FindWindowRecord(window);
            return record == nullptr ? nullptr : record->parent;
        },
        nullptr);
}

// Walks up the child chain only. An owned top-level window is never a child of its owner, because
// the climb stops at the first record without WS_CHILD.
BOOL IsChild(HWND parent, HWND window)
{
    return OnUiThread<BOOL>(
        [&]() -> BOOL {
            WindowRecord* record = FindWindowRecord(window);
            while (record != nullptr && (record->style & WS_CHILD) != 0) {
                if (record->parent == parent)
                    return TRUE;
                record = FindWindowRecord(record->parent);
            }
            return FALSE;
        },
        FALSE);
}

// Searches only the direct children, in the order they were added, and the first one with a
// matching id wins.
HWND GetDlgItem(HWND dialog, int id)
{
    return OnUiThread<HWND>(
        [&]() -> HWND {
            WindowRecord* record = FindWindowRecord(dialog);
            if (record == nullptr)
                return nullptr;
            for (HWND child : record->children) {
                WindowRecord* childRecord = FindWindowRecord(child);
                if (childRecord != nullptr && childRecord->id == id)
                    return child;
            }
            return nullptr;
        },
        nullptr);
}

int GetDlgCtrlID(HWND window) { return static_cast<int>(GetWindowLongPtrW(window, GWLP_ID)); }

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text)
{
    HWND item = GetDlgItem(dialog, id);
    return item == nullptr ? FALSE : SetWindowTextW(item, text);
}

// The repaint flag is ignored. The backend is told of the new rectangle before WM_SIZE is sent,
// and WM_SIZE carries the whole window's width and height with 16 bits each.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL /*repaint*/)
{
    return OnUiThread<BOOL>(
        [&]() -> BOOL {
            WindowRecord* record = FindWindowRecord(window);
            if (record == nullptr)
                return FALSE;
            record->rect = RECT{x, y, x + width, y + height};
            NotifyChanged(window, ui::WindowChange::Rectangle);
            SendMessageW(window, WM_SIZE, 0, MAKELPARAM(width, height));
            return TRUE;
        },
        FALSE);
}

BOOL GetWindowRect(HWND window, RECT* rect)
{
    return OnUiThread<BOOL>(
        [&]() -> BOOL {
            WindowRecord* record = FindWindowRecord(window);
            if (record == nullptr || rect == nullptr)
                return FALSE;
            *rect = record->rect;
            return TRUE;
        },
        FALSE);
}

// The client area is the whole window rectangle moved to 0,0: a window from (10,20) to (110,70)
// gives (0,0)-(100,50).
BOOL GetClientRect(HWND window, RECT* rect)
{
    RECT outer;
    if (rect == nullptr || !GetWindowRect(window, &outer))
        return FALSE;
    *rect = RECT{0, 0, outer.right - outer.left, outer.bottom - outer.top};
    return TRUE;
}

// Changes the focus under the lock, then sends WM_KILLFOCUS to the old window and WM_SETFOCUS to
// the new one, each naming the other. An unknown window gives nullptr and leaves the focus as it
// was. Passing nullptr clears the focus, and setting the same window again sends nothing.
HWND SetFocus(HWND window)
{
    return OnUiThread<HWND>(
        [&]() -> HWND {
            auto& t = table();
            HWND previous = nullptr;
            {
                std::lock_guard<std::mutex> guard(t.lock);
                previous = t.focus;
                if (window != nullptr && t.windows.count(window) == 0)
                    return nullptr;
                t.focus = window;
            }
            if (previous != window) {
                if (previous != nullptr)
                    SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
                if (window != nullptr)
                    SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
            }
            return previous;
        },
        nullptr);
}

HWND GetFocus()
{
    return OnUiThread<HWND>(
        [&]() -> HWND {
            auto& t = table();
            std::lock_guard<std::mutex> guard(t.lock);
            return t.focus;
        },
        nullptr);
}

// There is no separate activation state: the frontmost visible top-level window that is not being
// destroyed counts as active.
HWND GetActiveWindow()
{
    return OnUiThread<HWND>(
        [&]() -> HWND {
            for (HWND window : ui::TopLevelWindows()) {
                WindowRecord* record = FindWindowRecord(window);
                if (record != nullptr && (record->style & WS_VISIBLE) != 0 && !record->destroying)
                    return window;
            }
            return nullptr;
        },
        nullptr);
}

// Equal names get the same id, numbered from 0xC000 in order of first use. At most 0x3FFF names
// are kept, so the highest id is 0xFFFE. After that, and for a null or empty name, the result is
// 0. Unlike class names, names are matched with their case.
UINT RegisterWindowMessageW(LPCWSTR name)
{
    static std::mutex lock;
    static std::map<std::wstring, UINT> registered;
    if (name == nullptr || *name == L'\0')
        return 0;
    std::lock_guard<std::mutex> guard(lock);
    auto it = registered.find(name);
    if (it != registered.end())
        return it->second;
    if (registered.size() >= 0x3FFF)
        return 0;
    const UINT id = 0xC000 + static_cast<UINT>(registered.size());
    registered.emplace(name, id);
    return id;
}

namespace ui {

// Returns a copy of zOrder, front first, taken under the lock from any thread.
std::vector<HWND> TopLevelWindows()
{
    auto& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.zOrder;
}

// Returns a copy of the direct children in the order they were created, or an empty list for an
// unknown window.
std::vector<HWND> ChildWindows(HWND window)
{
    return detail::OnUiThread<std::vector<HWND>>(
        [&] {
            WindowRecord* record = FindWindowRecord(window);
            return record == nullptr ? std::vector<HWND>{} : record->children;
        },
        {});
}

// Returns the name as passed to CreateWindowExW with its original case, not the lower-cased key
// used for lookup.
std::wstring ClassNameOf(HWND window)
{
    return detail::OnUiThread<std::wstring>(
        [&] {
            WindowRecord* record = FindWindowRecord(window);
            return record == nullptr ? std::wstring() : record->className;
        },
        {});
}

} // namespace ui
