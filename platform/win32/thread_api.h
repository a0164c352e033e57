// Threads of the platform layer. Every thread started here is registered
// with the layer, so that SuspendThread/ResumeThread keep the platform's
// suspend counts and a test can wait until all of them have ended.
//
// Suspension is cooperative: a suspended thread stops at its next call into
// the layer (a message, a control call, Sleep or ThreadCheckpoint) and
// waits there until it is resumed. It is never stopped in the middle of an
// allocation, a file write or while holding a lock of the layer.
#pragma once

#include "kernel_object.h"
#include "win_types.h"

#include <functional>

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);

struct SECURITY_ATTRIBUTES;

constexpr DWORD CREATE_SUSPENDED = 0x4;
constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD MAXIMUM_SUSPEND_COUNT = 127;

HANDLE CreateThread(SECURITY_ATTRIBUTES* security, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, DWORD* threadId);

// Both return the previous suspend count, or (DWORD)-1 for a handle that is
// not a thread of the layer.
DWORD SuspendThread(HANDLE thread);
DWORD ResumeThread(HANDLE thread);

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);

// Waits for a thread to end. On the user-interface thread the wait keeps
// serving the messages other threads send to it (see SetBlockingWaitHooks),
// so a worker that sends to a page that waits for it cannot dead-lock.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);

DWORD GetCurrentThreadId();

// Sleeps; a suspended thread stops before and after the sleep.
void Sleep(DWORD milliseconds);

// An explicit stop point for long loops of a worker.
void ThreadCheckpoint();

// For tests that hold a worker at a known point: waits until the suspended
// thread has stopped at its checkpoint (or has ended); false when the time
// ran out first.
bool WaitUntilThreadStops(HANDLE thread, DWORD milliseconds);

// Threads started through CreateThread that have not ended yet.
int RunningLayerThreads();
// Waits until every thread started through CreateThread has ended; false
// when the time ran out first.
bool WaitForLayerThreads(DWORD milliseconds);

// The window layer installs these so that waits on its user-interface
// thread keep serving sent messages. `serve` runs the wait: it returns when
// `done` answers true (result true) or the time is up (false); `wake` is
// called whenever something a waiter may wait for has happened (a thread
// ended). Without hooks a wait simply blocks.
struct BlockingWaitHooks {
    std::function<bool()> isServingThread;
    std::function<bool(const std::function<bool()>& done, DWORD milliseconds)> serve;
    std::function<void()> wake;
};
void SetBlockingWaitHooks(BlockingWaitHooks hooks);
