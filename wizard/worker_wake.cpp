#include "worker_wake.h"

bool WorkerAlive(const CWinThread* worker)
{
    if (worker == nullptr)
        return false;
    DWORD code = 0;
    return GetExitCodeThread(worker->m_hThread, &code) && code == STILL_ACTIVE;
}

void WakeWorker(CWinThread* worker)
{
    if (worker == nullptr)
        return;
    // ResumeThread answers the count before it: more than 1 means it is
    // still held.
    for (DWORD previous = worker->ResumeThread(); previous != static_cast<DWORD>(-1) && previous > 1;
         previous = worker->ResumeThread()) {
    }
}

void WaitForWorker(CWinThread* worker)
{
    if (!WorkerAlive(worker))
        return;
    // A paused worker would never end.
    WakeWorker(worker);
    WaitForSingleObject(worker->m_hThread, INFINITE);
}
