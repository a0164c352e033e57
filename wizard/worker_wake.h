// What a page asks of its worker thread: whether it still runs, to run
// again however often it was paused, and its end.
#pragma once

#include "platform/framework/worker_thread.h"

// False for no worker or one that has ended.
bool WorkerAlive(const CWinThread* worker);
// Resumes a paused worker until its suspend count is 0.
void WakeWorker(CWinThread* worker);
// Wakes the worker, then waits for its end; on the user-interface thread
// the wait keeps serving what the worker sends, its boxes included.
void WaitForWorker(CWinThread* worker);
