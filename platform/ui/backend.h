// The one interface between the window model and whatever shows it.
//
// The model tells the backend what happens to windows; the backend shows
// them (or, headless, lets a test look at them) and turns what the user
// does into the platform's input messages, posted on the user-interface
// thread with ui::PostInput. The few things the model cannot draw itself —
// message boxes, the file and folder dialogs, popup menus, opening an
// address — it asks for here. Every call comes on the user-interface
// thread except Wake.
#pragma once

#include "dialog_requests.h"
#include "ui_types.h"

#include "platform/win32/message_box.h"

#include <chrono>
#include <optional>
#include <string>

namespace ui {

// The icon of the fixed generic set (see shell_icons.h) for a file name,
// or for a folder.
std::wstring GenericShellIconName(const std::wstring& fileName, bool folder);

// The width of a line of text counted in the dialog font's average
// character width: what runs without a display measure.
int GenericTextWidth(const std::wstring& text);

enum class WindowChange {
    Text,       // the window's text
    Shown,      // WS_VISIBLE changed
    Enabled,    // WS_DISABLED changed
    Rectangle,  // position or size
    Style,      // other style bits
    Font,
    Content,    // a control's own state: items, check, position, image, tooltip, menu
};

using Deadline = std::optional<std::chrono::steady_clock::time_point>;

class Backend {
public:
    virtual ~Backend() = default;

    virtual void WindowCreated(HWND) {}
    virtual void WindowChanged(HWND, WindowChange) {}
    virtual void WindowDestroyed(HWND) {}

    // Modal requests. Each returns when the user has answered; while it
    // waits the backend keeps the model's messages flowing by running
    // ui::RunModalLoop.
    virtual int ShowMessageBox(const MessageBoxRequest& request) = 0;
    virtual bool ShowFileDialog(const FileDialogRequest& request, std::wstring& path) = 0;
    virtual bool ShowFolderDialog(const FolderDialogRequest& request, std::wstring& path) = 0;
    // Returns the chosen command identifier, 0 when the menu was dismissed.
    virtual UINT TrackPopupMenu(HMENU menu, HWND owner) = 0;

    // Opens an address (a web page, a mail address) with the desktop's
    // default program; false when that is not possible.
    virtual bool OpenAddress(const std::wstring& address) = 0;

    // The name of the desktop icon theme's icon that stands for a file of
    // this name (its type, as the desktop tells it from the name), or for
    // a folder. The default is the fixed generic set, so runs without a
    // desktop give the same icon indices every time.
    virtual std::wstring ShellIconName(const std::wstring& fileName, bool folder)
    {
        return GenericShellIconName(fileName, folder);
    }

    // The width in pixels of one line of `text` in `font` (nullptr: the
    // backend's default font), bold or not, as the backend draws it: the
    // model lays out labels with it, so a label keeps its natural width and
    // a click lands on the text drawn.
    virtual int TextWidth(HFONT /*font*/, bool /*bold*/, const std::wstring& text) { return GenericTextWidth(text); }

    // The user-interface thread has nothing to do: block until Wake, input
    // for the model, or the deadline (the next timer).
    virtual void WaitForInput(Deadline deadline) = 0;
    // Ends a WaitForInput; called from any thread.
    virtual void Wake() = 0;
};

} // namespace ui
