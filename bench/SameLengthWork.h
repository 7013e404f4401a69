#pragma once

#include "bench/CopyBound.h"
#include <chrono>

/** Plain arithmetic that takes about as long as a given piece of work, timed as that work is.
    Its slowest runs are what the machine itself adds to any work of that length (interrupts, the
    scheduler, a hypervisor): the floor under the slowest runs of the work measured beside it,
    which an empty block, far shorter, is hit by far less often. */
class SameLengthWork
{
public:
    explicit SameLengthWork (double seconds)
    {
        for (int run = 0; run < 5; ++run)  // the fastest of a few, as the work's own time is
        {
            const auto start = std::chrono::steady_clock::now();
            spin (calibrationSteps);
            fastest = std::min (fastest, secondsSince (start));
        }
        setLength (seconds);
    }

    void setLength (double seconds) { steps = std::max (1.0, (double) calibrationSteps * seconds / fastest); }

    void run() { spin ((long) steps); }

private:
    static constexpr long calibrationSteps = 200000;

    static void spin (long count)
    {
        unsigned value = 1;
        for (long i = 0; i < count; ++i)
        {
            value = value * 1664525u + 1013904223u;
            benchmark::DoNotOptimize (value);
        }
    }

    double fastest = 1.0, steps = 1.0;
};
