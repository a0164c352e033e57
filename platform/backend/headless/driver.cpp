#include "driver.h"

#include "platform/ui/control_messages.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/ui_thread.h"
#include "platform/ui/window_system.h"
#include "platform/win32/text_encoding.h"
#include "platform/win32/thread_api.h"

namespace headless {
namespace {

std::wstring windowText(HWND window)
{
    std::vector<wchar_t> buffer(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1);
    GetWindowTextW(window, buffer.data(), static_cast<int>(buffer.size()));
    return buffer.data();
}

std::wstring textByMessage(HWND window, UINT message)
{
    const auto length = static_cast<std::size_t>(SendMessageW(window, message, 0, 0));
    std::vector<wchar_t> buffer(length + 1);
    SendMessageW(window, message, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    return buffer.data();
}

HWND shownPage()
{
    for (HWND window : ui::TopLevelWindows())
        if (IsWindowVisible(window) && ui::DialogTemplateIdOf(window) != 0)
            return window;
    return nullptr;
}

// Finds a menu item by text, also in popups.
bool findMenuCommand(HMENU menu, const std::wstring& text, UINT& command)
{
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        if (HMENU popup = GetSubMenu(menu, i)) {
            if (findMenuCommand(popup, text, command))
                return true;
            continue;
        }
        wchar_t buffer[256] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), buffer, 256, MF_BYPOSITION);
        if (text == buffer) {
            command = GetMenuItemID(menu, i);
            return true;
        }
    }
    return false;
}

void menuTexts(HMENU menu, std::vector<std::wstring>& texts)
{
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t buffer[256] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), buffer, 256, MF_BYPOSITION);
        texts.emplace_back(buffer);
    }
}

std::string narrow(const std::wstring& text) { return WideToUtf8(text); }

} // namespace

Driver::Driver(HeadlessBackend& backend, std::chrono::milliseconds timeout) : m_backend(backend), m_timeout(timeout) {}

template <typename R, typename F>
R Driver::onUi(F&& work)
{
    R result{};
    if (!ui::RunOnUiThread([&] { result = work(); }))
        throw DriverError("the window model is not running");
    return result;
}

HWND Driver::control(int id)
{
    HWND page = shownPage();
    return page == nullptr ? nullptr : GetDlgItem(page, id);
}

HWND Driver::usableControl(int id, const char* action)
{
    std::string problem;
    HWND window = onUi<HWND>([&]() -> HWND {
        HWND page = shownPage();
        if (page == nullptr) {
            problem = "no page is shown";
            return nullptr;
        }
        HWND item = GetDlgItem(page, id);
        const std::string where = " on page " + std::to_string(ui::DialogTemplateIdOf(page));
        if (item == nullptr)
            problem = "no control " + std::to_string(id) + where;
        else if (!IsWindowVisible(item))
            problem = "control " + std::to_string(id) + where + " is hidden";
        else if (!IsWindowEnabled(item))
            problem = "control " + std::to_string(id) + where + " is disabled";
        else if (!IsWindowEnabled(page))
            problem = "page " + std::to_string(ui::DialogTemplateIdOf(page)) + " is disabled (a modal window is open)";
        return problem.empty() ? item : nullptr;
    });
    if (window == nullptr)
        throw DriverError(std::string("cannot ") + action + ": " + problem);
    return window;
}

int Driver::ShownPage()
{
    return onUi<int>([] {
        HWND page = shownPage();
        return page == nullptr ? 0 : ui::DialogTemplateIdOf(page);
    });
}

HWND Driver::ShownWindow()
{
    return onUi<HWND>([] { return shownPage(); });
}

std::wstring Driver::Caption()
{
    return onUi<std::wstring>([] {
        HWND page = shownPage();
        return page == nullptr ? std::wstring() : windowText(page);
    });
}

void Driver::Press(int id)
{
    HWND button = usableControl(id, "press");
    PostMessageW(button, WM_LBUTTONDOWN, 0, 0);
    PostMessageW(button, WM_LBUTTONUP, 0, 0);
    WaitUntilIdle();
}

void Driver::Type(int id, const std::wstring& text)
{
    HWND edit = usableControl(id, "type into");
    ui::PostInput([edit] {
        SetFocus(edit);
        SendMessageW(edit, EM_SETSEL, 0, static_cast<LPARAM>(-1));
    });
    if (text.empty())
        PostMessageW(edit, WM_CHAR, VK_BACK, 0);
    for (wchar_t ch : text)
        PostMessageW(edit, WM_CHAR, static_cast<WPARAM>(ch), 0);
    WaitUntilIdle();
}

void Driver::Key(WPARAM virtualKey)
{
    HWND target = onUi<HWND>([] {
        HWND page = shownPage();
        HWND focus = GetFocus();
        return focus != nullptr && IsChild(page, focus) ? focus : page;
    });
    if (target == nullptr)
        throw DriverError("cannot press a key: no page is shown");
    PostMessageW(target, WM_KEYDOWN, virtualKey, 0);
    PostMessageW(target, WM_KEYUP, virtualKey, 0);
    WaitUntilIdle();
}

void Driver::Close()
{
    HWND page = onUi<HWND>([] {
        HWND shown = shownPage();
        return shown != nullptr && IsWindowEnabled(shown) ? shown : nullptr;
    });
    if (page == nullptr)
        throw DriverError("cannot close: no enabled page is shown");
    PostMessageW(page, WM_SYSCOMMAND, SC_CLOSE, 0);
    WaitUntilIdle();
}

void Driver::ChooseMenuItem(int buttonId, const std::wstring& itemText)
{
    Press(buttonId);
    auto request = openRequest(RequestKind::PopupMenu, "a popup menu");
    UINT command = 0;
    const bool found = onUi<bool>([&] { return findMenuCommand(request->menu, itemText, command); });
    answer(request, [command](OpenRequest& r) { r.command = command; });
    if (!found)
        throw DriverError("the menu of control " + std::to_string(buttonId) + " has no item \"" + narrow(itemText) + "\"");
}

std::shared_ptr<OpenRequest> Driver::openRequest(RequestKind kind, const char* what)
{
    auto request = m_backend.WaitForOpenRequest(m_timeout);
    if (!request)
        throw DriverError(std::string("expected ") + what + ", but none opened");
    if (request->kind != kind) {
        std::string open = "something else";
        if (request->kind == RequestKind::MessageBox)
            open = "the message box \"" + narrow(request->box.text) + "\"";
        throw DriverError(std::string("expected ") + what + ", but " + open + " is open");
    }
    return request;
}

void Driver::answer(const std::shared_ptr<OpenRequest>& request, const std::function<void(OpenRequest&)>& fill)
{
    m_backend.QueueAnswer(request, fill);
    WaitUntilIdle();
}

MessageBoxSeen Driver::NextMessageBox()
{
    auto request = openRequest(RequestKind::MessageBox, "a message box");
    return MessageBoxSeen{request->box.text, request->box.caption, request->box.type, request->box.owner};
}

MessageBoxSeen Driver::AnswerMessageBox(int button)
{
    auto request = openRequest(RequestKind::MessageBox, "a message box");
    MessageBoxSeen seen{request->box.text, request->box.caption, request->box.type, request->box.owner};
    answer(request, [button](OpenRequest& r) { r.button = button; });
    return seen;
}

FileDialogRequest Driver::AnswerFileDialog(const std::wstring& path)
{
    auto request = openRequest(RequestKind::FileDialog, "a file dialog");
    FileDialogRequest seen = request->file;
    answer(request, [path](OpenRequest& r) {
        r.accepted = true;
        r.path = path;
    });
    return seen;
}

FileDialogRequest Driver::CancelFileDialog()
{
    auto request = openRequest(RequestKind::FileDialog, "a file dialog");
    FileDialogRequest seen = request->file;
    answer(request, [](OpenRequest& r) { r.accepted = false; });
    return seen;
}

FolderDialogRequest Driver::AnswerFolderDialog(const std::wstring& path)
{
    auto request = openRequest(RequestKind::FolderDialog, "a folder dialog");
    FolderDialogRequest seen = request->folder;
    answer(request, [path](OpenRequest& r) {
        r.accepted = true;
        r.path = path;
    });
    return seen;
}

FolderDialogRequest Driver::CancelFolderDialog()
{
    auto request = openRequest(RequestKind::FolderDialog, "a folder dialog");
    FolderDialogRequest seen = request->folder;
    answer(request, [](OpenRequest& r) { r.accepted = false; });
    return seen;
}

bool Driver::HasOpenRequest() { return m_backend.HasOpenRequest(); }

std::vector<std::wstring> Driver::OpenedAddresses() { return m_backend.OpenedAddresses(); }

void Driver::WaitForWorkers()
{
    if (!WaitForLayerThreads(static_cast<DWORD>(m_timeout.count())))
        throw DriverError("worker threads are still running");
    WaitUntilIdle();
}

void Driver::WaitUntilIdle()
{
    if (ui::WaitForIdle(m_timeout) == ui::IdleState::TimedOut)
        throw DriverError("the user-interface thread did not come back to waiting for the user");
}

bool Driver::HasControl(int id)
{
    return onUi<bool>([&] { return control(id) != nullptr; });
}

std::wstring Driver::Text(int id)
{
    bool found = false;
    std::wstring text = onUi<std::wstring>([&] {
        HWND item = control(id);
        found = item != nullptr;
        return found ? windowText(item) : std::wstring();
    });
    if (!found)
        throw DriverError("no control " + std::to_string(id) + " on the shown page");
    return text;
}

bool Driver::IsVisible(int id)
{
    return onUi<bool>([&] { return IsWindowVisible(control(id)) != FALSE; });
}

bool Driver::IsEnabled(int id)
{
    return onUi<bool>([&] { return IsWindowEnabled(control(id)) != FALSE; });
}

WPARAM Driver::CheckState(int id)
{
    return onUi<WPARAM>([&] { return static_cast<WPARAM>(SendMessageW(control(id), BM_GETCHECK, 0, 0)); });
}

std::wstring Driver::Tooltip(int id)
{
    return onUi<std::wstring>([&] { return textByMessage(control(id), CTLM_GETTOOLTIP); });
}

int Driver::Image(int id)
{
    return onUi<int>([&] { return static_cast<int>(SendMessageW(control(id), CTLM_GETIMAGE, 0, 0)); });
}

std::vector<std::wstring> Driver::Items(int id)
{
    return onUi<std::vector<std::wstring>>([&] {
        std::vector<std::wstring> items;
        HWND item = control(id);
        const std::wstring cls = ui::ClassNameOf(item);
        if (cls == L"ComboBox") {
            const auto count = static_cast<int>(SendMessageW(item, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                std::vector<wchar_t> text(static_cast<std::size_t>(SendMessageW(item, CB_GETLBTEXTLEN, i, 0)) + 1);
                SendMessageW(item, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
                items.emplace_back(text.data());
            }
        } else if (cls == L"MenuButton") {
            menuTexts(reinterpret_cast<HMENU>(SendMessageW(item, MBM_GETMENU, 0, 0)), items);
        }
        return items;
    });
}

int Driver::ProgressPosition(int id)
{
    return onUi<int>([&] { return static_cast<int>(SendMessageW(control(id), PBM_GETPOS, 0, 0)); });
}

std::pair<int, int> Driver::ProgressRange(int id)
{
    return onUi<std::pair<int, int>>([&] {
        PBRANGE range;
        SendMessageW(control(id), PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
        return std::make_pair(range.iLow, range.iHigh);
    });
}

std::wstring Driver::LinkAddress(int id)
{
    return onUi<std::wstring>([&] { return textByMessage(control(id), LKM_GETADDRESS); });
}

} // namespace headless
