#pragma once

#include "bench/CopyBound.h"
#include <chrono>

#if defined(__linux__)
 #include <sys/resource.h>
 #include <time.h>
#endif

/** A piece of work timed on its thread, with the thread's own counts, as the kernel keeps them, of
    what happened to it meanwhile. Reading the counts is a system call: they are read just outside
    the timed span, never inside it.
    - switchedOut: times the scheduler gave the processor to another thread (involuntary context
      switches), which the machine does;
    - slept: times the thread gave the processor up itself (voluntary context switches: the work
      waited in the kernel), which the work does;
    - faults: page faults, minor and major (the work touched memory not yet mapped);
    - cpuSeconds: the processor time the thread had over the span. Where the wall time is longer,
      the thread did not run meanwhile: switched out, or its virtual processor stolen by the
      hypervisor for another machine, which the kernel leaves out of the thread's time (where the
      hypervisor reports it) but counts as no context switch. Interrupts served on the thread's
      processor count as its own time unless the kernel accounts them apart.
    Elsewhere than on Linux the counts are zero and the CPU time is the wall time. */
struct ThreadTime
{
    double seconds = 0.0, cpuSeconds = 0.0;
    long switchedOut = 0, slept = 0, faults = 0;

    // Time the thread lost to the machine beyond this is not the reading's own error (the clocks
    // and the system calls' edges).
    static constexpr double lostSlackSeconds = 5.0e-6;

    // The machine took the processor from the work for a while: its time says more of the
    // machine than of the work.
    bool interrupted() const noexcept { return switchedOut > 0 || seconds - cpuSeconds > lostSlackSeconds; }

    template <typename Work>
    static ThreadTime of (Work&& work)
    {
        const auto countsBefore = counts();
        const auto cpuBefore = cpuNow();
        const auto start = std::chrono::steady_clock::now();
        work();
        auto time = ThreadTime {};
        time.seconds = secondsSince (start);
        time.cpuSeconds = cpuNow() - cpuBefore;
        const auto countsAfter = counts();
        time.switchedOut = countsAfter.switchedOut - countsBefore.switchedOut;
        time.slept = countsAfter.slept - countsBefore.slept;
        time.faults = countsAfter.faults - countsBefore.faults;
       #if ! defined(__linux__)
        time.cpuSeconds = time.seconds;
       #endif
        return time;
    }

private:
    static ThreadTime counts() noexcept
    {
        ThreadTime time;
       #if defined(__linux__)
        rusage usage {};
        if (getrusage (RUSAGE_THREAD, &usage) == 0)
        {
            time.switchedOut = usage.ru_nivcsw;
            time.slept = usage.ru_nvcsw;
            time.faults = usage.ru_minflt + usage.ru_majflt;
        }
       #endif
        return time;
    }

    static double cpuNow() noexcept
    {
       #if defined(__linux__)
        timespec cpu {};
        if (clock_gettime (CLOCK_THREAD_CPUTIME_ID, &cpu) == 0)
            return (double) cpu.tv_sec + 1.0e-9 * (double) cpu.tv_nsec;
       #endif
        return 0.0;
    }
};
