// A test's hands and eyes on the headless window model. Every action is
// the user's: it is delivered as input to the user-interface thread, and
// the call returns when that thread waits for the user again (or the
// program has ended). Controls are found by identifier on the shown page:
// the front-most visible dialog. Anything that cannot be done — a control
// that is missing, hidden or disabled, a box that never opens, a thread
// that never settles — throws DriverError, which fails the test with its
// message.
#pragma once

#include "headless_backend.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace headless {

class DriverError : public std::runtime_error {
public:
    explicit DriverError(const std::string& what) : std::runtime_error(what) {}
};

struct MessageBoxSeen {
    std::wstring text;
    std::wstring caption;
    UINT type = 0;
    HWND owner = nullptr;
};

class Driver {
public:
    Driver(HeadlessBackend& backend, std::chrono::milliseconds timeout);

    // The dialog template identifier of the shown page (0 when none) and
    // its window.
    int ShownPage();
    HWND ShownWindow();
    std::wstring Caption();

    // Clicks a control of the shown page.
    void Press(int id);
    // Replaces the text of an edit by typing.
    void Type(int id, const std::wstring& text);
    // A key press on the shown page (on its focused control, if it has one).
    void Key(WPARAM virtualKey);
    // The caption's close box of the shown page.
    void Close();
    // Presses a menu button and picks the item with that text.
    void ChooseMenuItem(int buttonId, const std::wstring& itemText);

    // The open message box (waiting for it to open), unanswered.
    MessageBoxSeen NextMessageBox();
    // Answers the open message box with a button (IDOK, IDYES, ...).
    MessageBoxSeen AnswerMessageBox(int button);
    FileDialogRequest AnswerFileDialog(const std::wstring& path);
    FileDialogRequest CancelFileDialog();
    FolderDialogRequest AnswerFolderDialog(const std::wstring& path);
    FolderDialogRequest CancelFolderDialog();
    // True while a box, dialog or menu waits for an answer.
    bool HasOpenRequest();

    std::vector<std::wstring> OpenedAddresses();

    // Waits until every worker thread has ended and the user-interface
    // thread is idle again.
    void WaitForWorkers();
    void WaitUntilIdle();

    // Reading the shown page's controls.
    bool HasControl(int id);
    std::wstring Text(int id);
    bool IsVisible(int id);
    bool IsEnabled(int id);
    WPARAM CheckState(int id);
    std::wstring Tooltip(int id);
    int Image(int id);
    // Items of a combo box, or the item texts of a menu button's menu.
    std::vector<std::wstring> Items(int id);
    int ProgressPosition(int id);
    std::pair<int, int> ProgressRange(int id);
    // The address a link opens.
    std::wstring LinkAddress(int id);

private:
    HWND control(int id);                 // on the user-interface thread
    HWND usableControl(int id, const char* action);
    std::shared_ptr<OpenRequest> openRequest(RequestKind kind, const char* what);
    void answer(const std::shared_ptr<OpenRequest>& request, const std::function<void(OpenRequest&)>& fill);
    template <typename R, typename F>
    R onUi(F&& work);

    HeadlessBackend& m_backend;
    std::chrono::milliseconds m_timeout;
};

} // namespace headless
