// The single-instance lock between real program processes: a second start
// of either edition shows the message and ends, the first runs on; a first
// program that was killed leaves no lock behind. The programs run in an
// object namespace of this test's own, so a program running on the machine
// beside it (stood for by one in another namespace) does not meet them.
#include "platform/win32/process_api.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const std::string kProgram = RECOVERY_BINARY_DIR "/editions/calvether/calvether";
const std::string kOtherEdition = RECOVERY_BINARY_DIR "/editions/brunsolt/brunsolt";
constexpr auto kTimeout = std::chrono::seconds(30);

// A program started with its standard error read by the test.
class Program {
public:
    // Runs in the object namespace `space`.
    Program(const std::string& path, const std::string& space)
    {
        std::vector<std::string> variables;
        const std::string prefix = std::string(kObjectNamespaceVariable) + "=";
        for (char** variable = environ; *variable != nullptr; ++variable)
            if (std::string(*variable).rfind(prefix, 0) != 0)
                variables.emplace_back(*variable);
        variables.push_back(prefix + space);
        std::vector<char*> environment;
        for (std::string& variable : variables)
            environment.push_back(variable.data());
        environment.push_back(nullptr);

        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        // Headless: the program needs no display and reports its pages.
        char headless[] = "--headless";
        char* argv[] = {const_cast<char*>(path.c_str()), headless, nullptr};
        if (posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv, environment.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        m_output = pipeEnds[0];
    }
    ~Program()
    {
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_output >= 0)
            ::close(m_output);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Started() const { return m_pid > 0; }

    // Reads standard error until it holds `text`; false at its end or time out.
    bool WaitForOutput(const std::string& text)
    {
        const auto deadline = std::chrono::steady_clock::now() + kTimeout;
        while (m_text.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd poller{m_output, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&poller, 1, static_cast<int>(left.count())) <= 0)
                return false;
            char buffer[512];
            const ssize_t got = ::read(m_output, buffer, sizeof buffer);
            if (got <= 0)
                return false;
            m_text.append(buffer, static_cast<std::size_t>(got));
        }
        return true;
    }

    // The exit code; -1 when it did not end in time or did not exit.
    int WaitForExit()
    {
        WaitForOutput("\x01never");  // reads everything up to the end of the output
        const auto deadline = std::chrono::steady_clock::now() + kTimeout;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_ended = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            ::usleep(10000);
        }
        return -1;
    }

    bool Running()
    {
        int status = 0;
        return !m_ended && ::waitpid(m_pid, &status, WNOHANG) == 0;
    }

    void Kill()
    {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_ended = true;
    }

    const std::string& Output() const { return m_text; }

private:
    pid_t m_pid = -1;
    int m_output = -1;
    bool m_ended = false;
    std::string m_text;
};

const std::string kPageShown = "[headless] dialog 142 shown";
const std::string kSecondInstance = "Quillmoor: Another instance of application is already running";

// This test's namespace, and one for a program beside it.
const std::string kSpace = "single-instance-test-" + std::to_string(::getpid());
const std::string kBesideSpace = kSpace + "-beside";

TEST(SingleInstance, ASecondStartEndsWithTheMessageAndAKilledFirstLeavesNoLock)
{
    // A program already running on the machine, in another namespace.
    Program beside(kProgram, kBesideSpace);
    ASSERT_TRUE(beside.Started());
    ASSERT_TRUE(beside.WaitForOutput(kPageShown)) << beside.Output();

    Program first(kProgram, kSpace);
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(first.WaitForOutput(kPageShown)) << first.Output();

    Program second(kProgram, kSpace);
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.WaitForExit(), 0);
    EXPECT_NE(second.Output().find(kSecondInstance), std::string::npos) << second.Output();
    EXPECT_EQ(second.Output().find(kPageShown), std::string::npos) << "the second start shows no page";
    EXPECT_TRUE(first.Running()) << "the first program is not affected";

    first.Kill();
    Program third(kProgram, kSpace);
    ASSERT_TRUE(third.Started());
    EXPECT_TRUE(third.WaitForOutput(kPageShown)) << third.Output();
    EXPECT_EQ(third.Output().find(kSecondInstance), std::string::npos);

    // The lock is the same for both editions, whichever started first.
    Program brunsolt(kOtherEdition, kSpace);
    ASSERT_TRUE(brunsolt.Started());
    EXPECT_EQ(brunsolt.WaitForExit(), 0);
    EXPECT_NE(brunsolt.Output().find(kSecondInstance), std::string::npos) << brunsolt.Output();
    third.Kill();

    Program brunsoltFirst(kOtherEdition, kSpace);
    ASSERT_TRUE(brunsoltFirst.Started());
    ASSERT_TRUE(brunsoltFirst.WaitForOutput(kPageShown)) << brunsoltFirst.Output();
    Program calvether(kProgram, kSpace);
    ASSERT_TRUE(calvether.Started());
    EXPECT_EQ(calvether.WaitForExit(), 0);
    EXPECT_NE(calvether.Output().find(kSecondInstance), std::string::npos) << calvether.Output();
    EXPECT_TRUE(brunsoltFirst.Running());
    EXPECT_TRUE(beside.Running()) << "the program beside was not affected";
}

} // namespace
