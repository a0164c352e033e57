// Windows of the model: creation, destruction, their state, messages and
// message loops, timers — under the platform's names. Every function may
// be called from any thread; off the user-interface thread it is carried
// out there (see ui_thread.h).
#pragma once

#include "messages.h"
#include "ui_types.h"

#include <string>
#include <vector>

ATOM RegisterClassW(const WNDCLASSW* windowClass);

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR text, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID parameter);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LONG_PTR GetWindowLongPtrW(HWND window, int index);
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);

BOOL ShowWindow(HWND window, int command);
// Shown when the window and every window it is a child of have WS_VISIBLE.
BOOL IsWindowVisible(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);

BOOL SetWindowTextW(HWND window, LPCWSTR text);
int GetWindowTextW(HWND window, LPWSTR buffer, int size);
int GetWindowTextLengthW(HWND window);

// The parent of a child window; the owner of a top-level window.
HWND GetParent(HWND window);
BOOL IsChild(HWND parent, HWND window);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// The window's rectangle: relative to its parent's client area for a
// child window, on the screen for a top-level one.
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL GetClientRect(HWND window, RECT* rect);

HWND SetFocus(HWND window);
HWND GetFocus();
// The top-level window in front among the shown ones.
HWND GetActiveWindow();

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

BOOL GetMessageW(MSG* message, HWND window, UINT first, UINT last);
BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT remove);
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageW(const MSG* message);

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure);
BOOL KillTimer(HWND window, UINT_PTR id);

// The same name always gives the same identifier (0xC000 and up).
UINT RegisterWindowMessageW(LPCWSTR name);

namespace ui {

// Top-level windows from front to back.
std::vector<HWND> TopLevelWindows();
// Child windows in creation order.
std::vector<HWND> ChildWindows(HWND window);
std::wstring ClassNameOf(HWND window);

} // namespace ui
