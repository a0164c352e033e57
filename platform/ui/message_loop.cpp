// The user-interface thread's queue: messages sent from other threads,
// posted messages and input, the quit message and timers; the loops that
// serve them; and the start and end of the model.
#include "ui_thread.h"
#include "window_record.h"
#include "window_system.h"

#include "platform/win32/message_box.h"
#include "platform/win32/thread_api.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace ui {
namespace {

using Clock = std::chrono::steady_clock;

struct SentItem {
    std::function<void()> work;
    bool ran = false;
    bool done = false;
    std::atomic<bool> finished{false};  // done, readable without the lock
};

// How long a thread looks for an answer before it sleeps: a worker's
// messages usually come one right after the other, and two sleeps and
// wake-ups per round trip would cost more than the work they carry.
constexpr auto kSpin = std::chrono::microseconds(50);

template <typename Ready>
bool spinUntil(Ready ready)
{
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (unsigned i = 1;; ++i) {
        if (ready())
            return true;
        if ((i & 15) == 0 && std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::yield();
    }
}

struct PostedItem {
    MSG message;
    std::function<void()> input;  // set for input queued by a backend
};

struct Timer {
    HWND window = nullptr;
    UINT_PTR id = 0;
    std::chrono::milliseconds interval{0};
    TIMERPROC procedure = nullptr;
    Clock::time_point due;
};

struct Queue {
    std::mutex lock;
    std::condition_variable changed;
    // Written under the lock; read without it by the questions every
    // window call asks (is the model running, is this its thread).
    std::atomic<bool> running{false};
    std::atomic<std::thread::id> uiThread{};
    std::atomic<Backend*> backend{nullptr};
    // Counts the starts and ends of the model: a thread's remembered answer
    // to IsUiThread holds while the count stays the same.
    std::atomic<std::uint64_t> session{0};
    std::deque<std::shared_ptr<SentItem>> sent;
    std::atomic<unsigned> arrivals{0};  // counts sent and posted work
    std::deque<PostedItem> posted;
    bool quitPosted = false;
    int quitCode = 0;
    bool waitingForInput = false;
    bool waiterWake = false;  // for a wait of the user-interface thread on a worker
    std::vector<Timer> timers;
    UINT_PTR nextTimerId = 0x7000;
    MessageBoxHandler previousBoxHandler;
};

[[gnu::always_inline]] inline Queue& queue()
{
    static Queue instance;
    return instance;
}

void wakeUiThread()
{
    auto& q = queue();
    Backend* backend = nullptr;
    {
        std::lock_guard<std::mutex> guard(q.lock);
        backend = q.backend;
    }
    q.changed.notify_all();
    if (backend != nullptr)
        backend->Wake();
}

// Runs every message other threads have sent; on the user-interface thread.
void serveSent()
{
    auto& q = queue();
    for (;;) {
        std::shared_ptr<SentItem> item;
        {
            std::lock_guard<std::mutex> guard(q.lock);
            if (q.sent.empty())
                return;
            item = q.sent.front();
            q.sent.pop_front();
        }
        item->work();
        {
            std::lock_guard<std::mutex> guard(q.lock);
            item->ran = true;
            item->done = true;
        }
        item->finished = true;
        q.changed.notify_all();
    }
}

// A wait of the user-interface thread for a worker: it keeps serving what
// other threads send, so a worker that sends to the waiting page finishes.
bool serveWhileWaiting(const std::function<bool()>& done, DWORD milliseconds)
{
    auto& q = queue();
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        serveSent();
        if (done())
            return true;
        std::unique_lock<std::mutex> guard(q.lock);
        auto ready = [&] { return !q.sent.empty() || q.waiterWake || !q.running; };
        if (milliseconds == INFINITE) {
            q.changed.wait(guard, ready);
        } else if (!q.changed.wait_until(guard, deadline, ready)) {
            guard.unlock();
            return done();
        }
        q.waiterWake = false;
        if (!q.running) {
            guard.unlock();
            return done();
        }
    }
}

// The next due timer as a WM_TIMER message; false when none is due.
bool takeDueTimer(Queue& q, MSG* message, Deadline& next)
{
    const auto now = Clock::now();
    Timer* due = nullptr;
    for (auto& timer : q.timers) {
        if (timer.due <= now && (due == nullptr || timer.due < due->due))
            due = &timer;
        if (!next || timer.due < *next)
            next = timer.due;
    }
    if (due == nullptr)
        return false;
    *message = MSG{};
    message->hwnd = due->window;
    message->message = WM_TIMER;
    message->wParam = due->id;
    message->lParam = reinterpret_cast<LPARAM>(due->procedure);
    due->due = now + due->interval;
    return true;
}

// One message for a loop. Input queued by the backend is carried out here
// and reported as WM_NULL, so a loop looks at its end condition again.
// Returns false for WM_QUIT; with `wait` false, -1 when nothing is there.
int nextMessage(MSG* message, bool wait, bool remove)
{
    auto& q = queue();
    bool spun = false;
    for (;;) {
        serveSent();
        std::unique_lock<std::mutex> guard(q.lock);
        if (!q.posted.empty()) {
            if (!remove) {
                *message = q.posted.front().message;
                return 1;
            }
            PostedItem item = std::move(q.posted.front());
            q.posted.pop_front();
            guard.unlock();
            if (item.input) {
                item.input();
                *message = MSG{};
                return 1;
            }
            *message = item.message;
            return 1;
        }
        if (!q.sent.empty())
            continue;
        if (q.quitPosted) {
            if (remove)
                q.quitPosted = false;
            *message = MSG{};
            message->message = WM_QUIT;
            message->wParam = static_cast<WPARAM>(q.quitCode);
            return 0;
        }
        Deadline next;
        if (takeDueTimer(q, message, next))
            return 1;
        if (!wait || !q.running || q.backend == nullptr)
            return -1;
        if (!spun) {
            spun = true;
            const unsigned seen = q.arrivals.load();
            guard.unlock();
            spinUntil([&] { return q.arrivals.load() != seen; });
            continue;
        }
        spun = false;
        Backend* backend = q.backend;
        q.waitingForInput = true;
        guard.unlock();
        q.changed.notify_all();
        backend->WaitForInput(next);
        guard.lock();
        q.waitingForInput = false;
    }
}

int showMessageBoxOnUiThread(const MessageBoxRequest& request)
{
    Backend* backend = CurrentBackend();
    if (backend == nullptr)
        return DefaultMessageBoxAnswer(request.type);
    // The owner's window stays disabled while its box is open.
    const HWND owner = detail::TopLevelOf(request.owner);
    const bool disable = owner != nullptr && IsWindowEnabled(owner);
    if (disable)
        EnableWindow(owner, FALSE);
    const int answer = backend->ShowMessageBox(request);
    if (disable)
        EnableWindow(owner, TRUE);
    return answer;
}

} // namespace

void Initialize(Backend& backend)
{
    detail::RegisterBuiltinClasses();
    auto& q = queue();
    {
        std::lock_guard<std::mutex> guard(q.lock);
        q.running = true;
        q.uiThread = std::this_thread::get_id();
        q.session.fetch_add(1, std::memory_order_release);
        q.backend = &backend;
        q.sent.clear();
        q.posted.clear();
        q.quitPosted = false;
        q.quitCode = 0;
        q.timers.clear();
    }
    q.previousBoxHandler = SetMessageBoxHandler([](const MessageBoxRequest& request) {
        if (IsUiThread())
            return showMessageBoxOnUiThread(request);
        int answer = 0;
        if (!RunOnUiThread([&] { answer = showMessageBoxOnUiThread(request); }))
            return DefaultMessageBoxAnswer(request.type);
        return answer;
    });
    BlockingWaitHooks hooks;
    hooks.isServingThread = [] { return IsUiThread(); };
    hooks.serve = serveWhileWaiting;
    hooks.wake = [] {
        auto& shared = queue();
        {
            std::lock_guard<std::mutex> guard(shared.lock);
            shared.waiterWake = true;
        }
        shared.changed.notify_all();
    };
    SetBlockingWaitHooks(std::move(hooks));
}

void Shutdown()
{
    if (!IsUiThread())
        return;
    detail::DestroyAllWindows();
    auto& q = queue();
    SetBlockingWaitHooks({});
    SetMessageBoxHandler(std::move(q.previousBoxHandler));
    {
        std::lock_guard<std::mutex> guard(q.lock);
        q.running = false;
        q.backend = nullptr;
        // Callers still waiting for a sent message go with a zero result.
        for (auto& item : q.sent)
            item->done = true;
        q.sent.clear();
        q.posted.clear();
        q.timers.clear();
        q.quitPosted = false;
        q.uiThread = std::thread::id();
        q.session.fetch_add(1, std::memory_order_release);
    }
    q.changed.notify_all();
}

bool IsRunning() { return queue().running.load(); }

bool IsUiThread()
{
    // Every window call asks: each thread remembers its answer until the
    // model starts or ends.
    thread_local std::uint64_t answeredIn = ~std::uint64_t{0};
    thread_local bool answer = false;
    auto& q = queue();
    const std::uint64_t session = q.session.load(std::memory_order_acquire);
    if (session != answeredIn) {
        answer = q.running.load() && q.uiThread.load() == std::this_thread::get_id();
        answeredIn = session;
    }
    return answer;
}

Backend* CurrentBackend() { return queue().backend.load(); }

bool RunOnUiThread(const std::function<void()>& work)
{
    if (IsUiThread()) {
        work();
        return true;
    }
    ThreadCheckpoint();
    auto& q = queue();
    auto item = std::make_shared<SentItem>();
    item->work = work;
    {
        std::lock_guard<std::mutex> guard(q.lock);
        if (!q.running)
            return false;
        q.sent.push_back(item);
        ++q.arrivals;
    }
    wakeUiThread();
    spinUntil([&] { return item->finished.load(); });
    std::unique_lock<std::mutex> guard(q.lock);
    q.changed.wait(guard, [&] { return item->done; });
    return item->ran;
}

bool PostInput(std::function<void()> work)
{
    auto& q = queue();
    {
        std::lock_guard<std::mutex> guard(q.lock);
        if (!q.running)
            return false;
        PostedItem item;
        item.input = std::move(work);
        q.posted.push_back(std::move(item));
        ++q.arrivals;
    }
    wakeUiThread();
    return true;
}

bool RunModalLoop(const std::function<bool()>& done)
{
    while (!done()) {
        MSG message;
        if (!GetMessageW(&message, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

IdleState WaitForIdle(std::chrono::milliseconds timeout)
{
    auto& q = queue();
    std::unique_lock<std::mutex> guard(q.lock);
    bool ended = false;
    const bool reached = q.changed.wait_for(guard, timeout, [&] {
        ended = !q.running;
        return ended || (q.waitingForInput && q.posted.empty() && q.sent.empty());
    });
    if (!reached)
        return IdleState::TimedOut;
    return ended ? IdleState::Ended : IdleState::Idle;
}

namespace detail {

void ForgetTimersOf(HWND window)
{
    auto& q = queue();
    std::lock_guard<std::mutex> guard(q.lock);
    q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(), [&](const Timer& t) { return t.window == window; }),
                   q.timers.end());
}

} // namespace detail
} // namespace ui

using namespace ui;

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (IsUiThread()) {
        detail::WindowRecord* record = detail::FindWindowRecordOnUiThread(window);
        if (record == nullptr)
            return 0;
        return CallWindowProcW(record->procedure, window, message, wParam, lParam);
    }
    LRESULT result = 0;
    RunOnUiThread([&] { result = SendMessageW(window, message, wParam, lParam); });
    return result;
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ThreadCheckpoint();
    if (window != nullptr && !IsWindow(window))
        return FALSE;
    auto& q = queue();
    {
        std::lock_guard<std::mutex> guard(q.lock);
        if (!q.running)
            return FALSE;
        PostedItem item;
        item.message.hwnd = window;
        item.message.message = message;
        item.message.wParam = wParam;
        item.message.lParam = lParam;
        q.posted.push_back(std::move(item));
        ++q.arrivals;
    }
    wakeUiThread();
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    auto& q = queue();
    {
        std::lock_guard<std::mutex> guard(q.lock);
        q.quitPosted = true;
        q.quitCode = exitCode;
        ++q.arrivals;
    }
    wakeUiThread();
}

BOOL GetMessageW(MSG* message, HWND /*window*/, UINT /*first*/, UINT /*last*/)
{
    if (message == nullptr)
        return -1;
    // Only the user-interface thread has a message queue; a loop anywhere
    // else ends at once, as on a quit message.
    const int result = IsUiThread() ? nextMessage(message, true, true) : -1;
    if (result < 0) {
        // The model ended under the loop: end it like a quit message.
        *message = MSG{};
        message->message = WM_QUIT;
        return FALSE;
    }
    return result != 0 ? TRUE : FALSE;
}

BOOL PeekMessageW(MSG* message, HWND /*window*/, UINT /*first*/, UINT /*last*/, UINT remove)
{
    if (message == nullptr || !IsUiThread())
        return FALSE;
    return nextMessage(message, false, (remove & PM_REMOVE) != 0) >= 0 ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* /*message*/)
{
    // Key presses arrive with their characters already (WM_CHAR from the
    // backend); there is nothing to translate.
    return FALSE;
}

LRESULT DispatchMessageW(const MSG* message)
{
    if (message == nullptr)
        return 0;
    if (message->message == WM_TIMER && message->lParam != 0) {
        auto procedure = reinterpret_cast<TIMERPROC>(message->lParam);
        procedure(message->hwnd, WM_TIMER, static_cast<UINT_PTR>(message->wParam), 0);
        return 0;
    }
    if (message->hwnd == nullptr)
        return 0;
    return SendMessageW(message->hwnd, message->message, message->wParam, message->lParam);
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure)
{
    if (window != nullptr && !IsWindow(window))
        return 0;
    auto& q = queue();
    UINT_PTR result = 0;
    {
        std::lock_guard<std::mutex> guard(q.lock);
        if (!q.running)
            return 0;
        if (window == nullptr)
            id = ++q.nextTimerId;
        Timer timer;
        timer.window = window;
        timer.id = id;
        timer.interval = std::chrono::milliseconds(std::max<UINT>(milliseconds, 10));
        timer.procedure = procedure;
        timer.due = std::chrono::steady_clock::now() + timer.interval;
        auto it = std::find_if(q.timers.begin(), q.timers.end(),
                               [&](const Timer& t) { return t.window == window && t.id == id; });
        if (it != q.timers.end())
            *it = timer;
        else
            q.timers.push_back(timer);
        result = window == nullptr ? id : (id == 0 ? 1 : id);
    }
    wakeUiThread();
    return result;
}

BOOL KillTimer(HWND window, UINT_PTR id)
{
    auto& q = queue();
    std::lock_guard<std::mutex> guard(q.lock);
    auto it = std::find_if(q.timers.begin(), q.timers.end(), [&](const Timer& t) { return t.window == window && t.id == id; });
    if (it == q.timers.end())
        return FALSE;
    q.timers.erase(it);
    return TRUE;
}
