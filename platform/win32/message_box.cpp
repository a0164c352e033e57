/*
 * Routes every message box through one process-wide state guarded by a mutex. MessageBoxW builds a
 * request and either records it and answers with the default button, or hands it to the installed
 * handler. AfxMessageBox adds the stored application name as caption, and tests read or clear the
 * record from any thread.
 */
#include "message_box.h"

#include <mutex>

namespace {

struct MessageBoxState {
    std::mutex lock;
    MessageBoxHandler handler;
    std::vector<MessageBoxRequest> recorded;
    std::wstring applicationName = L"Calvether";
};

MessageBoxState& state()
{
    // Built on its first use, so the state exists before any box is shown, whatever order static
    // objects elsewhere are constructed in.
    static MessageBoxState instance;
    return instance;
}

} // namespace

int DefaultMessageBoxAnswer(UINT type)
{
    // Only the low four bits choose the buttons, so icon and default-button flags never change the
    // case: MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION is 0x124, masks to 0x4 and answers IDNO.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return (type & MB_DEFBUTTON2) != 0 ? IDCANCEL : IDOK;
    case MB_YESNO:
    case MB_YESNOCANCEL: return (type & MB_DEFBUTTON2) != 0 ? IDNO : IDYES;
    case MB_RETRYCANCEL: return (type & MB_DEFBUTTON2) != 0 ? IDCANCEL : IDRETRY;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDOK;
    }
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    MessageBoxRequest request;
    request.owner = owner;
    request.text = text == nullptr ? L"" : text;
    // The platform captions a box without a caption "Error".
    request.caption = caption == nullptr ? L"Error" : caption;
    request.type = type;
    MessageBoxHandler handler;
    {
        auto& s = state();
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.handler) {
            s.recorded.push_back(request);
            return DefaultMessageBoxAnswer(type);
        }
        // Copied out so the handler runs after the lock is released; a handler that shows a box
        // itself or installs another handler would otherwise try to take the same non-recursive
        // mutex again.
        handler = s.handler;
    }
    return handler(request);
}

int AfxMessageBox(LPCWSTR text, UINT type, UINT /*helpId*/)
{
    const std::wstring caption = ApplicationName();
    return MessageBoxW(nullptr, text, caption.c_str(), type);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    MessageBoxHandler previous = std::move(s.handler);
    s.handler = std::move(handler);
    return previous;
}

void SetApplicationName(const std::wstring& name)
{
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.applicationName = name;
}

std::wstring ApplicationName()
{
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.applicationName;
}

std::vector<MessageBoxRequest> RecordedMessageBoxes()
{
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.recorded;
}

void ClearRecordedMessageBoxes()
{
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.recorded.clear();
}
