// The backend that shows the window model as Qt 6 Widgets windows.
//
// Every window of the model gets a widget: a top-level window for a dialog,
// the matching Qt control for each standard control. The model's changes
// reach the widgets without polling: the backend notes what changed and
// brings the widgets up to date whenever the user-interface thread is about
// to wait for the user. What the user does becomes the platform's input on
// the user-interface thread (clicks, keys, the close box, typing, a choice
// in a list or menu). The user-interface thread is Qt's GUI thread: the
// model's wait for input runs Qt's event loop, and a worker's message
// wakes it.
//
// This header names no Qt type but QWidget, so the programs can choose their
// backend without including Qt.
#pragma once

#include "platform/ui/backend.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace qtui {

// A display to show windows on: DISPLAY or WAYLAND_DISPLAY is set, or
// QT_QPA_PLATFORM names a platform (such as "offscreen").
bool DisplayAvailable();

class QtBackend : public ui::Backend {
public:
    // Starts Qt's application on the calling thread, which must be the one
    // that then calls ui::Initialize with this backend.
    QtBackend(int& argc, char** argv);
    ~QtBackend() override;
    QtBackend(const QtBackend&) = delete;
    QtBackend& operator=(const QtBackend&) = delete;

    void WindowCreated(HWND window) override;
    void WindowChanged(HWND window, ui::WindowChange change) override;
    void WindowDestroyed(HWND window) override;
    int ShowMessageBox(const MessageBoxRequest& request) override;
    bool ShowFileDialog(const FileDialogRequest& request, std::wstring& path) override;
    bool ShowFolderDialog(const FolderDialogRequest& request, std::wstring& path) override;
    UINT TrackPopupMenu(HMENU menu, HWND owner) override;
    bool OpenAddress(const std::wstring& address) override;
    // The desktop's icon theme: the icon of the name's MIME type.
    std::wstring ShellIconName(const std::wstring& fileName, bool folder) override;
    // Measured with the font the widgets draw the text in.
    int TextWidth(HFONT font, bool bold, const std::wstring& text) override;
    void WaitForInput(ui::Deadline deadline) override;
    void Wake() override;

    // The widget that shows a window of the model; nullptr for none. It
    // shows the model's state as of the last Flush.
    QWidget* WidgetOf(HWND window) const;
    // Brings every widget up to date with the model now; it happens anyway
    // before the user-interface thread waits for the user.
    void Flush();

    // For tests and tools that act as the user: runs `step` on the
    // user-interface thread the next time it waits for the user, with the
    // widgets up to date. The steps due then run one after the other until
    // one of them gives the model input to handle; the rest, and steps
    // queued meanwhile, wait for the next time. User-interface thread only.
    void WhenIdle(std::function<void()> step);
    // Addresses go to `opener` instead of the desktop's handler (tests).
    void SetAddressOpener(std::function<bool(const std::wstring&)> opener);

private:
    struct State;
    std::unique_ptr<State> m;
};

} // namespace qtui
