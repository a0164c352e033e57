// The backend with no display. Driven, it holds every message box, file
// or folder dialog and popup menu open until a test's Driver answers it;
// unattended (a program run without a display), it answers each at once
// as nobody were there — a box with its default button, a dialog as
// cancelled, a menu as dismissed — and reports what was shown.
#pragma once

#include "platform/ui/backend.h"

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace headless {

enum class RequestKind { MessageBox, FileDialog, FolderDialog, PopupMenu };

// A modal request the backend holds open.
struct OpenRequest {
    RequestKind kind = RequestKind::MessageBox;
    MessageBoxRequest box;
    FileDialogRequest file;
    FolderDialogRequest folder;
    HMENU menu = nullptr;
    HWND menuOwner = nullptr;

    // Written on the user-interface thread by the answer.
    bool answered = false;
    int button = 0;
    UINT command = 0;
    bool accepted = false;
    std::wstring path;

    bool answerSent = false;  // the driver has queued an answer
};

class HeadlessBackend : public ui::Backend {
public:
    enum class Mode { Driven, Unattended };

    // Unattended reports go to `report` (standard error by default).
    explicit HeadlessBackend(Mode mode, std::FILE* report = stderr);

    void WindowChanged(HWND window, ui::WindowChange change) override;
    int ShowMessageBox(const MessageBoxRequest& request) override;
    bool ShowFileDialog(const FileDialogRequest& request, std::wstring& path) override;
    bool ShowFolderDialog(const FolderDialogRequest& request, std::wstring& path) override;
    UINT TrackPopupMenu(HMENU menu, HWND owner) override;
    bool OpenAddress(const std::wstring& address) override;
    void WaitForInput(ui::Deadline deadline) override;
    void Wake() override;

    // For the driver, from any thread: the newest open request that has no
    // answer queued yet, waiting for one up to `timeout`.
    std::shared_ptr<OpenRequest> WaitForOpenRequest(std::chrono::milliseconds timeout);
    bool HasOpenRequest();
    // Answers an open request as the user would: `fill` runs on the
    // user-interface thread as input, and the request closes.
    void QueueAnswer(const std::shared_ptr<OpenRequest>& request, std::function<void(OpenRequest&)> fill);
    // Addresses opened so far, oldest first.
    std::vector<std::wstring> OpenedAddresses();

private:
    // Holds a request open until answered (Driven) on a nested loop.
    void runOpen(const std::shared_ptr<OpenRequest>& request);
    void report(const std::wstring& line);

    Mode m_mode;
    std::FILE* m_report;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_woken = false;
    std::vector<std::shared_ptr<OpenRequest>> m_open;  // oldest first
    std::vector<std::wstring> m_addresses;
    std::set<HWND> m_reportedPages;
};

} // namespace headless
