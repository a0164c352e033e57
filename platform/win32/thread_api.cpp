/*
 * Runs layer threads on std::thread, each paired with a shared ThreadState holding its suspend
 * count, stopped and ended flags and exit code under the state's mutex and condition variable.
 * Handles are ThreadObjects sharing that state; a process-wide registry keeps the threads still
 * running and the wait hooks. Suspension takes effect only at ThreadCheckpoint, which Sleep and
 * WaitForSingleObject also call. ResumeThread and a thread's end notify the condition variable so
 * parked threads and waiters re-check, and an ending thread also wakes registry waiters and calls
 * the wake hook outside every lock.
 */
#include "thread_api.h"

#include "last_error.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace {

// What a thread and its handles share; it outlives both.
struct ThreadState {
    std::mutex lock;
    std::condition_variable changed;
    // Changed under the lock; read without it by the thread's own
    // checkpoints, which pass at the cost of one load while it is 0.
    std::atomic<DWORD> suspendCount{0};
    // Parked at a checkpoint while suspended.
    bool stopped = false;
    // Set once, under the lock, after the start routine has returned or thrown.
    bool ended = false;
    // Reads STILL_ACTIVE until the thread ends, which is what GetExitCodeThread reports for a
    // running thread.
    DWORD exitCode = STILL_ACTIVE;
    DWORD id = 0;
};

class ThreadObject : public KernelObject {
public:
    explicit ThreadObject(std::shared_ptr<ThreadState> s) : state(std::move(s)) {}
    // Shared ownership lets a handle outlive its thread and the thread outlive every handle.
    std::shared_ptr<ThreadState> state;
};

struct Registry {
    std::mutex lock;
    std::condition_variable allEnded;
    // CreateThread inserts before starting the thread, so RunningLayerThreads never misses one
    // that is starting.
    std::set<std::shared_ptr<ThreadState>> running;
    BlockingWaitHooks hooks;
};

Registry& registry()
{
    static Registry* instance = new Registry; // outlives threads still running at exit
    return *instance;
}

// One counter serves both threads started here and threads that first ask for their id.
std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;
// Null on threads not started by CreateThread, which makes ThreadCheckpoint return at once for
// them.
thread_local ThreadState* t_self = nullptr;

std::shared_ptr<ThreadState> stateOf(HANDLE handle)
{
    auto* object = LookupKernelObjectAs<ThreadObject>(handle);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return object->state;
}

BlockingWaitHooks hooksCopy()
{
    auto& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.hooks;
}

} // namespace

DWORD GetCurrentThreadId()
{
    if (t_threadId == 0)
        t_threadId = g_nextThreadId.fetch_add(1);
    return t_threadId;
}

void ThreadCheckpoint()
{
    ThreadState* self = t_self;
    // Long loops of a worker ask between units of work: the common answer
    // costs no lock.
    if (self == nullptr || self->suspendCount.load(std::memory_order_relaxed) == 0)
        return;
    std::unique_lock<std::mutex> guard(self->lock);
    // A resume that brought the count to 0 said the thread no longer
    // stops; suspended again before it ran, it parks anew.
    while (self->suspendCount != 0) {
        // Announcing the stop before waiting is what lets WaitUntilThreadStops return.
        self->stopped = true;
        self->changed.notify_all();
        self->changed.wait(guard);
    }
    self->stopped = false;
}

bool WaitUntilThreadStops(HANDLE thread, DWORD milliseconds)
{
    auto state = stateOf(thread);
    if (!state)
        return false;
    std::unique_lock<std::mutex> guard(state->lock);
    // Returns at once if the thread has already stopped or ended; a thread never suspended times
    // out unless it ends.
    return state->changed.wait_for(guard, std::chrono::milliseconds(milliseconds),
                                   [&] { return state->stopped || state->ended; });
}

HANDLE CreateThread(SECURITY_ATTRIBUTES* /*security*/, SIZE_T /*stackSize*/, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, DWORD* threadId)
{
    if (start == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto state = std::make_shared<ThreadState>();
    state->id = g_nextThreadId.fetch_add(1);
    // A count of 1 parks the new thread at its first checkpoint until ResumeThread brings the
    // count to 0.
    state->suspendCount = (flags & CREATE_SUSPENDED) != 0 ? 1 : 0;
    {
        auto& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        r.running.insert(state);
    }
    try {
        std::thread([state, start, parameter] {
            // Set before the first checkpoint, so GetCurrentThreadId answers the id CreateThread
            // reported.
            t_threadId = state->id;
            t_self = state.get();
            ThreadCheckpoint(); // a thread created suspended waits here
            DWORD code = 0;
            // An exception that left the thread's work would end the
            // whole program: the thread ends with it instead.
            try {
                code = start(parameter);
            } catch (...) {
                code = ERROR_UNHANDLED_EXCEPTION;
            }
            // Cleared before the end is published, so nothing after this point can park the
            // thread.
            t_self = nullptr;
            {
                std::lock_guard<std::mutex> guard(state->lock);
                state->ended = true;
                state->exitCode = code;
            }
            state->changed.notify_all();
            auto& r = registry();
            std::function<void()> wake;
            {
                std::lock_guard<std::mutex> guard(r.lock);
                r.running.erase(state);
                // Copied under the lock and called outside it, so the hook may call back into the
                // registry.
                wake = r.hooks.wake;
            }
            r.allEnded.notify_all();
            if (wake)
                wake();
        }).detach();
    } catch (const std::system_error&) {
        // The state was registered before the start failed, so it is removed to keep the running
        // count right.
        auto& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        r.running.erase(state);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (threadId != nullptr)
        *threadId = state->id;
    return RegisterKernelObject(new ThreadObject(state));
}

DWORD SuspendThread(HANDLE thread)
{
    auto state = stateOf(thread);
    if (!state)
        return static_cast<DWORD>(-1);
    std::lock_guard<std::mutex> guard(state->lock);
    const DWORD previous = state->suspendCount;
    // At MAXIMUM_SUSPEND_COUNT, 127, a further suspend fails and leaves the count unchanged.
    if (previous >= MAXIMUM_SUSPEND_COUNT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return static_cast<DWORD>(-1);
    }
    // Only raises the count; the thread stops at its next checkpoint, not here.
    ++state->suspendCount;
    return previous;
}

DWORD ResumeThread(HANDLE thread)
{
    auto state = stateOf(thread);
    if (!state)
        return static_cast<DWORD>(-1);
    DWORD previous = 0;
    {
        std::lock_guard<std::mutex> guard(state->lock);
        previous = state->suspendCount;
        // Resuming a thread that is not suspended returns 0 and changes nothing.
        if (previous > 0)
            --state->suspendCount;
        // Free to run, it is no longer stopped, even before it runs.
        if (previous == 1)
            state->stopped = false;
    }
    state->changed.notify_all();
    return previous;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode)
{
    auto state = stateOf(thread);
    if (!state || exitCode == nullptr)
        return FALSE;
    std::lock_guard<std::mutex> guard(state->lock);
    *exitCode = state->exitCode;
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds)
{
    auto state = stateOf(object);
    if (!state)
        return WAIT_FAILED;
    auto ended = [&] {
        std::lock_guard<std::mutex> guard(state->lock);
        return state->ended;
    };
    const BlockingWaitHooks hooks = hooksCopy();
    // On the serving thread the hook runs the wait so sent messages keep being handled; `ended`
    // takes the state's lock each time it is asked.
    if (hooks.serve && hooks.isServingThread && hooks.isServingThread())
        return hooks.serve(ended, milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    ThreadCheckpoint();
    std::unique_lock<std::mutex> guard(state->lock);
    // INFINITE, 0xFFFFFFFF, waits with no deadline at all instead of about 49.7 days.
    if (milliseconds == INFINITE) {
        state->changed.wait(guard, [&] { return state->ended; });
        return WAIT_OBJECT_0;
    }
    return state->changed.wait_for(guard, std::chrono::milliseconds(milliseconds), [&] { return state->ended; })
               ? WAIT_OBJECT_0
               : WAIT_TIMEOUT;
}

void Sleep(DWORD milliseconds)
{
    ThreadCheckpoint();
    // A zero sleep only yields the processor to other threads.
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    ThreadCheckpoint();
}

int RunningLayerThreads()
{
    auto& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return static_cast<int>(r.running.size());
}

bool WaitForLayerThreads(DWORD milliseconds)
{
    auto& r = registry();
    std::unique_lock<std::mutex> guard(r.lock);
    // The predicate is checked under the registry's lock after each ending thread's notify.
    return r.allEnded.wait_for(guard, std::chrono::milliseconds(milliseconds), [&] { return r.running.empty(); });
}

void SetBlockingWaitHooks(BlockingWaitHooks hooks)
{
    auto& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.hooks = std::move(hooks);
}
