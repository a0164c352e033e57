// The user-interface thread: the one thread that owns every window.
//
// ui::Initialize makes the calling thread the user-interface thread and
// connects the model to its backend. From then on a call into a window
// from any other thread is carried out on the user-interface thread while
// the caller waits (SendMessage and every window function); message boxes
// of any thread are shown on it. ui::Shutdown destroys what is left and
// lets waiting callers go with a zero result.
#pragma once

#include "backend.h"

#include <chrono>
#include <functional>

namespace ui {

void Initialize(Backend& backend);
void Shutdown();

bool IsRunning();
bool IsUiThread();

// The backend of the running model, or nullptr.
Backend* CurrentBackend();

// Runs `work` on the user-interface thread and waits for it, as a sent
// message: it is served by every message loop and by a wait of the
// user-interface thread for a worker. On the user-interface thread it runs
// at once. False when the model is not running (`work` did not run).
bool RunOnUiThread(const std::function<void()>& work);

// Queues `work` as input for the user-interface thread: it runs when a
// message loop takes it from the queue, after the messages posted before
// it. Backends deliver the user's actions this way.
bool PostInput(std::function<void()> work);

// Runs the message loop until `done` answers true (checked after every
// message). Returns false when the quit message ended it; the quit message
// is then posted again so that outer loops end as well.
bool RunModalLoop(const std::function<bool()>& done);

enum class IdleState { Idle, Ended, TimedOut };
// Waits until the user-interface thread waits for input with nothing
// queued (Idle), or the model has shut down (Ended).
IdleState WaitForIdle(std::chrono::milliseconds timeout);

} // namespace ui
