/*
 * Turns each modal call of the window model into either an immediate reply plus a report line
 * (unattended) or an OpenRequest that the user-interface thread waits on in a nested modal loop
 * while a driver on another thread finds it and queues an answer (driven). One mutex guards the
 * list of open requests, their answerSent flags, the woken flag and the opened addresses. One
 * condition variable is notified on every change to them, so WaitForInput and WaitForOpenRequest
 * share wake-ups and each re-checks its own predicate. An answer is written by a posted input task
 * on the user-interface thread, and that task sets answered only after the result fields are
 * filled.
 */
#include "headless_backend.h"

#include "platform/ui/dialog.h"
#include "platform/ui/ui_thread.h"
#include "platform/ui/window_system.h"
#include "platform/win32/text_encoding.h"

#include <algorithm>

namespace headless {

HeadlessBackend::HeadlessBackend(Mode mode, std::FILE* report) : m_mode(mode), m_report(report) {}

void HeadlessBackend::report(const std::wstring& line)
{
    // A null stream silences reporting; Session builds its driven backend this way, so driven runs
    // print nothing.
    if (m_report == nullptr)
        return;
    // Flushing after each line puts it in the stream at once rather than when the buffer fills.
    std::fprintf(m_report, "%s\n", WideToUtf8(line).c_str());
    std::fflush(m_report);
}

void HeadlessBackend::WindowChanged(HWND window, ui::WindowChange change)
{
    // Only unattended runs report windows, and only on the Shown change of a window that is
    // visible.
    if (m_mode != Mode::Unattended || change != ui::WindowChange::Shown || !IsWindowVisible(window))
        return;
    const int page = ui::DialogTemplateIdOf(window);
    // Windows whose template id is 0 are skipped. insert's second is false for a handle already in
    // the set, so each window is reported once however often it is shown again.
    if (page == 0 || !m_reportedPages.insert(window).second)
        return;
    // One extra element holds the terminating null that GetWindowTextW writes within the given
    // size.
    std::vector<wchar_t> caption(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1);
    GetWindowTextW(window, caption.data(), static_cast<int>(caption.size()));
    report(L"[headless] dialog " + std::to_wstring(page) + L" shown: \"" + caption.data() + L"\"");
}

void HeadlessBackend::runOpen(const std::shared_ptr<OpenRequest>& request)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The request is listed before the notify, so a driver waking in WaitForOpenRequest finds
        // it.
        m_open.push_back(request);
    }
    m_changed.notify_all();
    // A quit message ends the wait unanswered, as it ends any modal loop.
    ui::RunModalLoop([&] { return request->answered; });
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The request leaves the list after the loop ends, whether by an answer or by a quit
        // message. It is matched by pointer identity.
        m_open.erase(std::remove(m_open.begin(), m_open.end(), request), m_open.end());
    }
    m_changed.notify_all();
}

int HeadlessBackend::ShowMessageBox(const MessageBoxRequest& request)
{
    if (m_mode == Mode::Unattended) {
        report(request.caption + L": " + request.text);
        // Unattended boxes return the default button for their type without waiting.
        return DefaultMessageBoxAnswer(request.type);
    }
    auto open = std::make_shared<OpenRequest>();
    open->kind = RequestKind::MessageBox;
    open->box = request;
    runOpen(open);
    // Returns 0 when a quit message ended the loop before any answer arrived.
    return open->answered ? open->button : 0;
}

bool HeadlessBackend::ShowFileDialog(const FileDialogRequest& request, std::wstring& path)
{
    if (m_mode == Mode::Unattended) {
        report(L"[headless] file dialog cancelled: no display");
        return false;
    }
    auto open = std::make_shared<OpenRequest>();
    open->kind = RequestKind::FileDialog;
    open->file = request;
    runOpen(open);
    // The path is left untouched unless the request was both answered and accepted.
    if (open->answered && open->accepted)
        path = open->path;
    return open->answered && open->accepted;
}

bool HeadlessBackend::ShowFolderDialog(const FolderDialogRequest& request, std::wstring& path)
{
    if (m_mode == Mode::Unattended) {
        report(L"[headless] folder dialog cancelled: no display");
        return false;
    }
    auto open = std::make_shared<OpenRequest>();
    open->kind = RequestKind::FolderDialog;
    open->folder = request;
    runOpen(open);
    if (open->answered && open->accepted)
        path = open->path;
    return open->answered && open->accepted;
}

UINT HeadlessBackend::TrackPopupMenu(HMENU menu, HWND owner)
{
    // An unattended menu is dismissed: 0 means no command.
    if (m_mode == Mode::Unattended)
        return 0;
    auto open = std::make_shared<OpenRequest>();
    open->kind = RequestKind::PopupMenu;
    open->menu = menu;
    open->menuOwner = owner;
    runOpen(open);
    return open->answered ? open->command : 0;
}

bool HeadlessBackend::OpenAddress(const std::wstring& address)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Addresses are recorded in both modes and the call always reports success.
        m_addresses.push_back(address);
    }
    if (m_mode == Mode::Unattended)
        report(L"[headless] open address: " + address);
    return true;
}

void HeadlessBackend::WaitForInput(ui::Deadline deadline)
{
    std::unique_lock<std::mutex> guard(m_lock);
    // An empty deadline waits with no limit. wait_until also returns on timeout with m_woken still
    // false. Resetting the flag afterwards means two Wake calls before one wait are consumed by
    // that single wait.
    if (deadline)
        m_changed.wait_until(guard, *deadline, [&] { return m_woken; });
    else
        m_changed.wait(guard, [&] { return m_woken; });
    m_woken = false;
}

void HeadlessBackend::Wake()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_woken = true;
    }
    m_changed.notify_all();
}

std::shared_ptr<OpenRequest> HeadlessBackend::WaitForOpenRequest(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> guard(m_lock);
    std::shared_ptr<OpenRequest> found;
    // The predicate runs again on every notify and looks only at the newest request. For [A
    // unsent, B sent] it yields nullptr even though A is unanswered; for [A sent, B unsent] it
    // yields B. Returns nullptr on timeout.
    m_changed.wait_for(guard, timeout, [&] {
        found = nullptr;
        if (!m_open.empty() && !m_open.back()->answerSent)
            found = m_open.back();
        return found != nullptr;
    });
    return found;
}

bool HeadlessBackend::HasOpenRequest()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Unlike WaitForOpenRequest, this checks every listed request, not only the newest.
    return std::any_of(m_open.begin(), m_open.end(), [](const auto& r) { return !r->answerSent; });
}

void HeadlessBackend::QueueAnswer(const std::shared_ptr<OpenRequest>& request, std::function<void(OpenRequest&)> fill)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // answerSent is marked under the lock before the answer is posted, so WaitForOpenRequest
        // cannot hand out the same request again while its answer is in flight.
        request->answerSent = true;
    }
    // The task holds its own shared_ptr, so the request stays alive even if runOpen has already
    // dropped it from the list.
    ui::PostInput([request, fill = std::move(fill)] {
        fill(*request);
        // answered is set after fill, so the modal loop's predicate sees the filled fields.
        request->answered = true;
    });
}

std::vector<std::wstring> HeadlessBackend::OpenedAddresses()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Returns a copy taken under the lock.
    return m_addresses;
}

} // namespace headless
