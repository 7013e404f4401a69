// The program codec and the bank readers, each against a memcpy of the same bytes in the same
// run: "ratio" is the operation's fastest time over the copy's fastest time (1.0 = as fast as
// copying). Both codec directions are compared with a copy of one packed program (1171 bytes):
// what packing writes and unpacking reads.
#include "model/Bank_Program.h"
#include "model/DSI_Program.h"
#include "model/ProgramCodec.h"
#include "model/ProgramFormat.h"
#include "bench/CopyBound.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <limits>
#include <cstring>

using namespace ProgramFormat;
using Bytes = juce::Array<juce::uint8>;

namespace
{
    Bytes randomRecord (juce::Random& random)
    {
        Bytes record;
        for (int i = 0; i < recordSize; ++i)
            record.add ((juce::uint8) random.nextInt (256));
        return record;
    }

    Bytes programBank()
    {
        juce::Random random (1);
        Bytes bank;
        for (int i = 0; i < programsPerBank; ++i)
        {
            const auto dump = DSI_Program::toEditBufferDump (randomRecord (random));
            const Bytes header { sysexStart, manufacturerId, deviceId, programDumpType, 0, (juce::uint8) i };
            bank.addArray (header);
            bank.addArray (dump.begin() + editBufferDataOffset, packedSize);
            bank.add (sysexEnd);
        }
        return bank;
    }

    // Each figure is the fastest of many timed runs: on a busy machine preemption only ever adds
    // time, so the minimum is what the code itself costs.
    template <typename Run>
    double fastestSecondsPerItem (int runs, int itemsPerRun, Run&& run)
    {
        double fastest = std::numeric_limits<double>::max();
        for (int i = 0; i < runs; ++i)
            fastest = std::min (fastest, run() / itemsPerRun);
        return fastest;
    }

    double copySeconds (int bytes)
    {
        std::vector<char> from ((size_t) bytes, 1), to ((size_t) bytes);
        const int copiesPerRun = std::max (1, 256 * 1024 / bytes);
        return fastestSecondsPerItem (500, copiesPerRun, [&] {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < copiesPerRun; ++i)
            {
                std::memcpy (to.data(), from.data(), (size_t) bytes);
                benchmark::DoNotOptimize (to.data());
                benchmark::ClobberMemory();
            }
            return secondsSince (start);
        });
    }

    void reportAgainstCopy (benchmark::State& state, int64_t operations, double secondsPerOperation, int bytes)
    {
        const double perCopy = copySeconds (bytes);
        state.SetBytesProcessed (operations * bytes);
        state.counters["bytes_per_second_fastest"] = benchmark::Counter (bytes / secondsPerOperation);
        state.counters["memcpy_bytes_per_second"] = benchmark::Counter (bytes / perCopy);
        state.counters["ratio"] = secondsPerOperation / perCopy;
    }

    // One program takes tens of nanoseconds: time runs of them so the clock's cost vanishes.
    template <typename Operation>
    void measureSmall (benchmark::State& state, int bytes, Operation&& operation)
    {
        constexpr int operationsPerRun = 256;
        double fastest = std::numeric_limits<double>::max();
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < operationsPerRun; ++i)
                operation();
            fastest = std::min (fastest, secondsSince (start) / operationsPerRun);
        }
        reportAgainstCopy (state, (int64_t) state.iterations() * operationsPerRun, fastest, bytes);
    }

    // The bank readers consume their input: each round gets a fresh copy, made outside the timing.
    template <typename Operation>
    void measureConsuming (benchmark::State& state, const Bytes& input, Operation&& operation)
    {
        double fastest = std::numeric_limits<double>::max();
        for (auto _ : state)
        {
            auto bytes = input;
            const auto start = std::chrono::steady_clock::now();
            operation (std::move (bytes));
            fastest = std::min (fastest, secondsSince (start));
        }
        reportAgainstCopy (state, (int64_t) state.iterations(), fastest, input.size());
    }
}

static void PackOneProgram (benchmark::State& state)
{
    juce::Random random (2);
    const auto record = randomRecord (random);
    juce::uint8 packed[packedSize];
    measureSmall (state, packedSize, [&] {
        ProgramCodec::pack (record.begin(), packed);
        benchmark::DoNotOptimize (packed);
        benchmark::ClobberMemory();
    });
}
BENCHMARK (PackOneProgram);

static void UnpackOneProgram (benchmark::State& state)
{
    juce::Random random (3);
    const auto dump = DSI_Program::toEditBufferDump (randomRecord (random));
    juce::uint8 record[recordSize];
    measureSmall (state, packedSize, [&] {
        ProgramCodec::unpack (dump.begin() + editBufferDataOffset, record);
        benchmark::DoNotOptimize (record);
        benchmark::ClobberMemory();
    });
}
BENCHMARK (UnpackOneProgram);

static void LoadBankFrom99Dumps (benchmark::State& state)
{
    const auto dumps = programBank();
    Bank_Program bank ("");
    bank.initialise (false);
    measureConsuming (state, dumps, [&] (Bytes&& input) {
        bank.loadFromSysexBank (std::move (input));
        benchmark::DoNotOptimize (bank.getBankData().begin());
    });
}
BENCHMARK (LoadBankFrom99Dumps);

static void CollectDumpsOfABank (benchmark::State& state)
{
    const auto dumps = programBank();
    DSI_Program parser;
    measureConsuming (state, dumps, [&] (Bytes&& input) {
        benchmark::DoNotOptimize (parser.collectProgramDumps (std::move (input)));
    });
}
BENCHMARK (CollectDumpsOfABank);
