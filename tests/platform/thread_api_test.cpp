/*
 * Checks thread suspension on a layer where a suspended thread parks at its next ThreadCheckpoint.
 * SuspendThread and ResumeThread return the previous suspension count. WaitUntilThreadStops tells
 * whether the thread has actually parked, and a thread created with CREATE_SUSPENDED parks before
 * its first step. Workers count steps in a shared Counter until told to stop, and the tests read
 * that count to see whether a thread runs.
 */
#include "platform/win32/last_error.h"
#include "platform/win32/thread_api.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// The test and the worker both touch these fields, hence the atomics.
struct Counter {
    std::atomic<long> steps{0};
    std::atomic<bool> stop{false};
};

// Each step increments the counter, then passes the checkpoint where a pending suspension parks
// the thread. The exit code 7 tells a finished thread apart from STILL_ACTIVE.
DWORD countUntilStopped(LPVOID raw)
{
    auto* counter = static_cast<Counter*>(raw);
    while (!counter->stop) {
        ++counter->steps;
        ThreadCheckpoint();
    }
    return 7;
}

// Steps taken over a while; a parked thread takes none (at most the one it
// was in when the suspension came).
long stepsOver(Counter& counter, DWORD milliseconds)
{
    // Reading the count before and after the sleep gives the steps taken during it.
    const long before = counter.steps;
    Sleep(milliseconds);
    return counter.steps - before;
}

// True once the counter moves on, within a bound generous enough for a
// loaded machine.
bool movesOn(Counter& counter)
{
    const long before = counter.steps;
    // The counter is polled once a millisecond up to 10000 times, about ten seconds.
    for (int i = 0; i < 10000 && counter.steps == before; ++i)
        Sleep(1);
    return counter.steps != before;
}

TEST(Threads, AWaitTellsWhenASuspendedThreadHasStopped)
{
    Counter counter;
    HANDLE thread = CreateThread(nullptr, 0, countUntilStopped, &counter, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // A running thread never parks, so the 20 ms wait ends with false.
    EXPECT_FALSE(WaitUntilThreadStops(thread, 20)) << "a running thread does not stop";
    SuspendThread(thread);
    // SuspendThread can return before the thread reaches a checkpoint, so the test waits for the
    // park before reading the count.
    ASSERT_TRUE(WaitUntilThreadStops(thread, 10000));
    const long parkedAt = counter.steps;
    Sleep(20);
    EXPECT_EQ(counter.steps, parkedAt) << "stopped means it takes no further step";
    ResumeThread(thread);
    counter.stop = true;
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(WaitUntilThreadStops(thread, 0)) << "an ended thread counts as stopped";
    EXPECT_TRUE(CloseHandle(thread));
}

TEST(Threads, SuspendCountsNestAndTheThreadStopsAtItsNextCheckpoint)
{
    Counter counter;
    HANDLE thread = CreateThread(nullptr, 0, countUntilStopped, &counter, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    while (counter.steps < 10)
        Sleep(1);

    // Each call returns the count before it: 0, then 1.
    EXPECT_EQ(SuspendThread(thread), 0u);
    EXPECT_EQ(SuspendThread(thread), 1u);
    // Parked at its next checkpoint, however busy the machine is.
    ASSERT_TRUE(WaitUntilThreadStops(thread, 10000));
    EXPECT_EQ(stepsOver(counter, 50), 0);

    // Resume returns the count before decrementing, here 2. The thread runs again only once the
    // count reaches 0.
    EXPECT_EQ(ResumeThread(thread), 2u);
    EXPECT_EQ(stepsOver(counter, 50), 0) << "one resume of two suspensions leaves it parked";
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_TRUE(movesOn(counter));
    // On a running thread the count is already 0 and stays 0.
    EXPECT_EQ(ResumeThread(thread), 0u) << "resuming a running thread changes nothing";

    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    // The thread reports STILL_ACTIVE while it runs, and after it ends it reports the 7 its
    // function returned.
    EXPECT_EQ(code, STILL_ACTIVE);
    counter.stop = true;
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(CloseHandle(thread));
}

TEST(Threads, ACreatedSuspendedThreadStartsOnlyWhenResumed)
{
    Counter counter;
    HANDLE thread = CreateThread(nullptr, 0, countUntilStopped, &counter, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    // A thread created suspended cannot end, so the 50 ms wait times out and no step is counted.
    EXPECT_EQ(WaitForSingleObject(thread, 50), WAIT_TIMEOUT);
    EXPECT_EQ(counter.steps, 0);
    EXPECT_EQ(ResumeThread(thread), 1u);
    while (counter.steps == 0)
        Sleep(1);
    counter.stop = true;
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    // The layer's own threads are waited for up to 10 s, after which RunningLayerThreads reports
    // none.
    EXPECT_TRUE(WaitForLayerThreads(10000));
    EXPECT_EQ(RunningLayerThreads(), 0);
    CloseHandle(thread);
}

// Once resumed, a thread is no longer reported as stopped, even before it
// runs again; suspended again at once, it is reported stopped only when it
// has parked anew.
TEST(Threads, AResumedThreadIsNoLongerReportedStopped)
{
    Counter counter;
    HANDLE thread = CreateThread(nullptr, 0, countUntilStopped, &counter, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(WaitUntilThreadStops(thread, 10000)) << "a thread created suspended parks before it starts";
    EXPECT_EQ(ResumeThread(thread), 1u);
    // A zero timeout asks at once. The resumed thread must already count as not stopped, even
    // before it runs.
    EXPECT_FALSE(WaitUntilThreadStops(thread, 0)) << "the resumed thread is still reported stopped";
    EXPECT_TRUE(movesOn(counter));

    EXPECT_EQ(SuspendThread(thread), 0u);
    ASSERT_TRUE(WaitUntilThreadStops(thread, 10000));
    EXPECT_EQ(ResumeThread(thread), 1u);
    // Suspended again right after a resume, the thread must park anew before being reported
    // stopped.
    EXPECT_EQ(SuspendThread(thread), 0u);
    ASSERT_TRUE(WaitUntilThreadStops(thread, 10000)) << "suspended again before it ran, it stays parked";
    EXPECT_EQ(ResumeThread(thread), 1u);
    counter.stop = true;
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    CloseHandle(thread);
}

TEST(Threads, HandlesThatAreNoThreadsAreRefused)
{
    HANDLE forged = reinterpret_cast<HANDLE>(0x1234);
    // A value that is no thread handle makes both calls return (DWORD)-1, and makes the wait fail
    // with ERROR_INVALID_HANDLE.
    EXPECT_EQ(SuspendThread(forged), static_cast<DWORD>(-1));
    EXPECT_EQ(ResumeThread(forged), static_cast<DWORD>(-1));
    EXPECT_EQ(WaitForSingleObject(forged, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

} // namespace
