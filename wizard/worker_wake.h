// What a page asks of its worker thread: whether it still runs, and to run
// again however often it was paused.
#pragma once

#include "platform/framework/worker_thread.h"

// False for no worker or one that has ended.
bool WorkerAlive(const CWinThread* worker);
// Resumes a paused worker until its suspend count is 0.
void WakeWorker(CWinThread* worker);
