// A headless run of a user interface for a test: a user-interface thread
// of its own runs `userInterface` (a dialog's DoModal, the application's
// start) on the window model with a driven headless backend, while the
// test's thread acts as the user through driver(). Tests stay
// deterministic because every driver action waits until the
// user-interface thread is back to waiting for the user.
#pragma once

#include "driver.h"
#include "headless_backend.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace headless {

class Session {
public:
    explicit Session(std::function<int()> userInterface,
                     std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Ends a user interface that is still running (quit messages until its
    // loops are left), joins its thread and waits for the workers.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Driver& driver() { return m_driver; }
    HeadlessBackend& backend() { return m_backend; }

    // True once `userInterface` has returned.
    bool Ended();
    // Waits for the end and gives the result of `userInterface`.
    int Result();

private:
    HeadlessBackend m_backend;
    std::chrono::milliseconds m_timeout;
    Driver m_driver;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_started = false;
    std::optional<int> m_result;
    std::string m_failure;
    std::thread m_thread;
};

} // namespace headless
