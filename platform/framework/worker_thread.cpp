/*
 * Starts worker threads: the procedure and its parameter travel to the new thread in a heap Start
 * that the trampoline takes over, and each CWinThread that started is kept in one static list
 * under a mutex, so the returned pointer stays valid for the program's life.
 */
#include "worker_thread.h"

#include "platform/win32/kernel_object.h"

#include <memory>
#include <mutex>
#include <vector>

namespace {

struct Start {
    AFX_THREADPROC procedure;
    LPVOID parameter;
};

DWORD trampoline(LPVOID raw)
{
    // The new thread owns the Start from here, so it is freed once the procedure returns.
    std::unique_ptr<Start> start(static_cast<Start*>(raw));
    return start->procedure(start->parameter);
}

struct ThreadObjects {
    std::mutex lock;
    std::vector<std::unique_ptr<CWinThread>> threads;
};

ThreadObjects& threadObjects()
{
    static ThreadObjects instance;
    return instance;
}

} // namespace

CWinThread::~CWinThread()
{
    if (m_hThread != nullptr)
        ::CloseHandle(m_hThread);
}

CWinThread* AfxBeginThread(AFX_THREADPROC procedure, LPVOID parameter, int /*priority*/, UINT stackSize, DWORD flags,
                           SECURITY_ATTRIBUTES* security)
{
    if (procedure == nullptr)
        return nullptr;
    auto thread = std::make_unique<CWinThread>();
    auto* start = new Start{procedure, parameter};
    // Only CREATE_SUSPENDED passes through; the other flag bits are dropped.
    thread->m_hThread = ::CreateThread(security, stackSize, &trampoline, start, flags & CREATE_SUSPENDED,
                                       &thread->m_nThreadID);
    if (thread->m_hThread == nullptr) {
        // No thread ran, so no trampoline took the Start; it is freed here.
        delete start;
        return nullptr;
    }
    auto& objects = threadObjects();
    std::lock_guard<std::mutex> guard(objects.lock);
    objects.threads.push_back(std::move(thread));
    return objects.threads.back().get();
}
