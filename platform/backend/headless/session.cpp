/*
 * Runs the user-interface function on a thread of its own with a driven backend that reports
 * nothing, and gives the calling thread a Driver over that backend. The constructor returns only
 * after that thread has initialised the window model and the driver reports it idle. The
 * destructor posts quit messages until the function returns, aborting the process once the timeout
 * passes. Ended and Result read the outcome through a mutex and condition variable shared with the
 * thread.
 */
#include "session.h"

#include "platform/ui/ui_thread.h"
#include "platform/ui/window_system.h"
#include "platform/win32/thread_api.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace headless {

// m_backend is declared before m_driver, so the driver receives an already constructed backend.
Session::Session(std::function<int()> userInterface, std::chrono::milliseconds timeout)
    : m_backend(HeadlessBackend::Mode::Driven, nullptr), m_timeout(timeout), m_driver(m_backend, timeout)
{
    m_thread = std::thread([this, userInterface = std::move(userInterface)] {
        ui::Initialize(m_backend);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_started = true;
        }
        m_changed.notify_all();
        int result = -1;
        try {
            result = userInterface();
        } catch (const std::exception& error) {
            // The message is kept and the result stays -1; Result then throws rather than
            // returning it.
            m_failure = error.what();
        }
        // Shutdown runs whether or not the function threw.
        ui::Shutdown();
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_result = result;
        }
        m_changed.notify_all();
    });
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait(guard, [&] { return m_started; });
    }
    m_driver.WaitUntilIdle();
}

Session::~Session()
{
    const auto deadline = std::chrono::steady_clock::now() + m_timeout;
    while (!Ended()) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "headless session: the user interface does not end; giving up\n");
            std::abort();
        }
        PostQuitMessage(0);
        std::unique_lock<std::mutex> guard(m_lock);
        // Rechecks every 20 ms, posting another quit message for each nested loop still running.
        m_changed.wait_for(guard, std::chrono::milliseconds(20), [&] { return m_result.has_value(); });
    }
    m_thread.join();
    WaitForLayerThreads(static_cast<DWORD>(m_timeout.count()));
}

bool Session::Ended()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_result.has_value();
}

int Session::Result()
{
    std::unique_lock<std::mutex> guard(m_lock);
    // Waits at most the session timeout before giving up.
    if (!m_changed.wait_for(guard, m_timeout, [&] { return m_result.has_value(); }))
        throw DriverError("the user interface did not end");
    if (!m_failure.empty())
        throw DriverError("the user interface failed: " + m_failure);
    return *m_result;
}

} // namespace headless
