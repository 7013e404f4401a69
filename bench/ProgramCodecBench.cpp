// The program codec and the bank readers, each against a memcpy of the same bytes in the same
// run: "ratio" is the operation's time over the copy's time (1.0 = as fast as copying). Both
// codec directions are compared with a copy of one packed program (1171 bytes): what packing
// writes and unpacking reads.
#include "model/Bank_Program.h"
#include "model/DSI_Program.h"
#include "model/ProgramCodec.h"
#include "model/ProgramFormat.h"
#include <benchmark/benchmark.h>
#include <chrono>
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

    // Seconds per memcpy of the given number of bytes, measured with the same loop shape.
    double copySeconds (int bytes)
    {
        std::vector<char> from ((size_t) bytes, 1), to ((size_t) bytes);
        constexpr int rounds = 20000;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i)
        {
            std::memcpy (to.data(), from.data(), (size_t) bytes);
            benchmark::DoNotOptimize (to.data());
            benchmark::ClobberMemory();
        }
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() / rounds;
    }

    // Reports time per operation against a memcpy of the bytes it reads. The copy is timed
    // after the operation in the same process, so a busy machine slows both alike.
    void reportAgainstCopy (benchmark::State& state, double seconds, double operations, int bytes)
    {
        const double perCopy = copySeconds (bytes);
        state.SetBytesProcessed ((int64_t) (operations * bytes));
        state.counters["memcpy_bytes_per_second"] = benchmark::Counter (bytes / perCopy);
        state.counters["ratio"] = (seconds / operations) / perCopy;
    }

    double secondsSince (std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    // One program takes tens of nanoseconds: time runs of them so the clock's cost vanishes.
    template <typename Operation>
    void measureSmall (benchmark::State& state, int bytes, Operation&& operation)
    {
        constexpr int run = 256;
        double seconds = 0;
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < run; ++i)
                operation();
            seconds += secondsSince (start);
        }
        reportAgainstCopy (state, seconds, (double) state.iterations() * run, bytes);
    }

    // The bank readers consume their input: each round gets a fresh copy, made outside the timing.
    template <typename Operation>
    void measureConsuming (benchmark::State& state, const Bytes& input, Operation&& operation)
    {
        double seconds = 0;
        for (auto _ : state)
        {
            auto bytes = input;
            const auto start = std::chrono::steady_clock::now();
            operation (std::move (bytes));
            seconds += secondsSince (start);
        }
        reportAgainstCopy (state, seconds, (double) state.iterations(), input.size());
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
