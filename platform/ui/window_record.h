// Inside the window model: the record behind a window handle. Only the
// model's own code (and its controls) include this; everything else goes
// through the functions of window_system.h. A record is read and written on
// the user-interface thread only.
#pragma once

#include "backend.h"
#include "ui_thread.h"
#include "ui_types.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui::detail {

// A control's own state (items, check, range, ...), owned by its window.
struct ControlState {
    virtual ~ControlState() = default;
};

struct WindowRecord {
    HWND handle = nullptr;
    std::wstring className;
    WNDPROC procedure = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;
    HWND parent = nullptr;  // the parent of a child window, the owner of a top-level one
    std::vector<HWND> children;
    std::wstring text;
    RECT rect;
    LONG_PTR userData = 0;
    HFONT font = nullptr;
    bool destroying = false;

    // Dialogs made from a template.
    int dialogTemplateId = 0;
    bool dialogEnded = false;
    INT_PTR dialogResult = 0;

    std::unique_ptr<ControlState> state;
};

// The record of a live window, or nullptr. User-interface thread only.
WindowRecord* FindWindowRecord(HWND window);
// The same, for a caller that knows it runs on the user-interface thread
// (SendMessageW has just asked): every message goes through it.
WindowRecord* FindWindowRecordOnUiThread(HWND window);

// The control state of type T a window's record holds, made on first use;
// nullptr for no record.
template <typename T>
T* StateIn(WindowRecord* record)
{
    if (record == nullptr)
        return nullptr;
    if (!record->state)
        record->state = std::make_unique<T>();
    return static_cast<T*>(record->state.get());
}

// The control state of type T of a window, made on first use; nullptr for
// an unknown window.
template <typename T>
T* StateOf(HWND window)
{
    return StateIn<T>(FindWindowRecord(window));
}

// Tells the backend about a change of a window.
void NotifyChanged(HWND window, WindowChange change);

// Runs `work` on the user-interface thread and returns its result, or
// `fallback` when the model is not running.
template <typename R, typename F>
R OnUiThread(F&& work, R fallback)
{
    if (IsUiThread())
        return work();
    R result = fallback;
    if (!RunOnUiThread([&] { result = work(); }))
        return fallback;
    return result;
}

// The top-level window a window belongs to (itself for a top-level one).
HWND TopLevelOf(HWND window);

// Called by the model when it shuts down.
void DestroyAllWindows();
void ForgetTimersOf(HWND window);

// Built-in window classes, registered when the model starts.
void RegisterBuiltinClasses();

// Text helpers for the controls' GET messages: copies `text` into a buffer
// of `size` characters (zero-terminated) and returns the characters copied.
int CopyText(std::wstring_view text, LPWSTR buffer, int size);

} // namespace ui::detail
