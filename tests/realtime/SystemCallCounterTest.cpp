// The system call counter sees every call of the counted work and nothing else: not the warm-up,
// not other threads, and a lock that waits shows as a call.
#include "tests/realtime/SystemCallCounter.h"
#include <juce_core/juce_core.h>
#include <gtest/gtest.h>
#include <chrono>
#include <mutex>
#include <sys/syscall.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace
{
class SystemCallCounterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! SystemCallCounter::countsOnlyTheWork())
            GTEST_SKIP() << "the sanitizer's runtime makes system calls of its own";
    }
};
}

TEST_F (SystemCallCounterTest, CountsTheCallsOfTheCountedWorkOnly)
{
    const auto warmUp = [] { syscall (SYS_getppid); syscall (SYS_getppid); };
    struct Case { const char* what; std::function<void()> work; int expected; long firstNumber; };
    const Case cases[] = {
        { "arithmetic", [] { volatile int sum = 0; for (int i = 0; i < 100000; ++i) sum = sum + i; }, 0, 0 },
        { "three calls", [] { for (int i = 0; i < 3; ++i) syscall (SYS_getppid); }, 3, SYS_getppid },
        { "a write", [] { (void) ! write (-1, "x", 1); }, 1, SYS_write },
        // The sleep is the system call counted, not a wait for anything.
        { "a sleep", [] { const timespec brief { 0, 100000 }; nanosleep (&brief, nullptr); }, 1, SYS_clock_nanosleep },
        // Read through the vDSO: the tests wait on it on the counted thread.
        { "the clock", [] { for (int i = 0; i < 1000; ++i) juce::Time::getMillisecondCounterHiRes(); }, 0, 0 },
    };
    for (const auto& c : cases)
    {
        const auto report = SystemCallCounter::run (warmUp, c.work);
        ASSERT_TRUE (report.filtered) << report.failure;
        EXPECT_EQ (report.calls, c.expected) << c.what << ": " << report.describe();
        if (c.expected > 0 && ! report.first.empty())
        {
            EXPECT_EQ (report.first[0].number, c.firstNumber) << c.what << ": " << report.describe();
        }
    }
}

TEST_F (SystemCallCounterTest, CallsOfOtherThreadsAreNotCounted)
{
    std::atomic<bool> counting { false }, done { false };
    std::thread other ([&] { while (! done) syscall (SYS_getppid); });
    const auto report = SystemCallCounter::run ([] {}, [&]
    {
        counting = true;
        for (volatile int i = 0; i < 2000000; ++i) {}
    });
    done = true;
    other.join();
    ASSERT_TRUE (report.filtered) << report.failure;
    EXPECT_TRUE (counting);
    EXPECT_EQ (report.calls, 0) << report.describe();
}

// A lock another thread holds makes the counted thread wait in the kernel.
TEST_F (SystemCallCounterTest, WaitingForALockIsCounted)
{
    std::timed_mutex mutex;
    const std::lock_guard<std::timed_mutex> held (mutex);
    bool took = true;
    const auto report = SystemCallCounter::run ([] {}, [&]
    {
        took = mutex.try_lock_for (std::chrono::milliseconds (2));
    });
    ASSERT_TRUE (report.filtered) << report.failure;
    EXPECT_FALSE (took);
    ASSERT_GE (report.calls, 1) << report.describe();
    EXPECT_EQ (report.first[0].number, SYS_futex) << report.describe();
}
