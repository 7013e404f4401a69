#pragma once

#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <vector>

inline double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

/** The fastest of many memcpy runs of the given size, the physical bound an operation writing as
    many bytes is set against. Fastest, since preemption on a busy machine only ever adds time. */
inline double fastestCopySeconds (size_t bytes)
{
    std::vector<char> from (bytes, 1), to (bytes);
    double fastest = std::numeric_limits<double>::max();
    for (int run = 0; run < 200; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy (to.data(), from.data(), bytes);
        benchmark::DoNotOptimize (to.data());
        benchmark::ClobberMemory();
        fastest = std::min (fastest, secondsSince (start));
    }
    return fastest;
}
