// Worker threads of the pages. A thread started here is a thread of the
// layer: SuspendThread/ResumeThread work on it with the platform's counts,
// and it stops at its next call into the layer while suspended.
#pragma once

#include "platform/win32/thread_api.h"

using AFX_THREADPROC = UINT (*)(LPVOID);

constexpr int THREAD_PRIORITY_NORMAL = 0;

class CWinThread {
public:
    CWinThread() = default;
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;
    ~CWinThread();

    DWORD SuspendThread() { return ::SuspendThread(m_hThread); }
    DWORD ResumeThread() { return ::ResumeThread(m_hThread); }

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    // Kept for the pages that set it. The object and its handle stay valid
    // until the program ends, so a page may still ask a thread that has
    // ended.
    BOOL m_bAutoDelete = TRUE;
};

// Starts `procedure(parameter)` on a new thread; with CREATE_SUSPENDED it
// waits for ResumeThread before it starts. Null when no thread could start.
CWinThread* AfxBeginThread(AFX_THREADPROC procedure, LPVOID parameter, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD flags = 0, SECURITY_ATTRIBUTES* security = nullptr);
