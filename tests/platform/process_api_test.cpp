/*
 * Checks named mutexes. CreateMutexW returns a handle even when the name is taken, and tells the
 * two cases apart through GetLastError: ERROR_ALREADY_EXISTS or ERROR_SUCCESS. A name stays taken
 * while any handle to it is open, in this process or another. It is freed when the last holder
 * closes its handle or dies. The namespace named by kObjectNamespaceVariable keeps its names apart
 * from other namespaces.
 */
#include "platform/win32/last_error.h"
#include "platform/win32/process_api.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <utility>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A name of this test run only, so parallel runs do not meet.
std::wstring lockName()
{
    // The process id keeps names from separate runs apart.
    return L"Global\\{test-lock-" + std::to_wstring(::getpid()) + L"}";
}

TEST(NamedLock, ASecondCreationSeesTheNameHeldUntilTheFirstHandleCloses)
{
    const std::wstring name = lockName();
    HANDLE first = CreateMutexW(nullptr, FALSE, name.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

    HANDLE second = CreateMutexW(nullptr, FALSE, name.c_str());
    EXPECT_NE(second, nullptr);
    // The second creation still gets its own handle, and only the error code shows the name was
    // held.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(second);

    CloseHandle(first);
    // With no handle left open, the name counts as new again.
    HANDLE third = CreateMutexW(nullptr, FALSE, name.c_str());
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(third);
}

// Each object namespace holds its own names, apart from the shared one.
TEST(NamedLock, ANamespaceKeepsItsNamesApart)
{
    const std::wstring name = lockName() + L"-spaces";
    const std::string space = "named-lock-test-" + std::to_string(::getpid());
    // The variable is set only around one creation and then removed, so every call starts from a
    // known namespace.
    auto createIn = [&](const char* within) {
        if (within != nullptr)
            ::setenv(kObjectNamespaceVariable, within, 1);
        else
            ::unsetenv(kObjectNamespaceVariable);
        HANDLE handle = CreateMutexW(nullptr, FALSE, name.c_str());
        // The error is read at once, before unsetenv runs.
        const DWORD error = GetLastError();
        ::unsetenv(kObjectNamespaceVariable);
        return std::make_pair(handle, error);
    };
    const auto held = createIn(space.c_str());
    EXPECT_EQ(held.second, ERROR_SUCCESS);
    const std::string other = space + "-other";
    const struct {
        const char* within;
        DWORD expected;
    } cases[] = {
        {space.c_str(), ERROR_ALREADY_EXISTS},
        {other.c_str(), ERROR_SUCCESS},
        {nullptr, ERROR_SUCCESS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.within != nullptr ? c.within : "shared");
        const auto again = createIn(c.within);
        EXPECT_NE(again.first, nullptr);
        EXPECT_EQ(again.second, c.expected);
        CloseHandle(again.first);
    }
    CloseHandle(held.first);
}

TEST(NamedLock, AProcessThatDiesWithoutCleaningUpReleasesTheName)
{
    const std::wstring name = lockName() + L"-child";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child takes the name, reports over the pipe whether it was new, and then waits in
        // pause without ever closing the handle.
        CreateMutexW(nullptr, FALSE, name.c_str());
        const char held = GetLastError() == ERROR_SUCCESS ? 'y' : 'n';
        (void)::write(ready[1], &held, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char held = 0;
    // The blocking read waits until the child holds the name, so the check below cannot run before
    // the child has created it.
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(held, 'y');

    HANDLE whileHeld = CreateMutexW(nullptr, FALSE, name.c_str());
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(whileHeld);

    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // waitpid has collected the killed child, which never closed its handle, and the name must
    // already be free.
    HANDLE afterDeath = CreateMutexW(nullptr, FALSE, name.c_str());
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(afterDeath);
}

} // namespace
