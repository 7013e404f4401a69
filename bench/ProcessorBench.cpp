// The processor as a host drives it. processBlock is reported as a share of the block's
// real-time budget at 48 kHz ("budget_pct": 100 would use the whole block's time), with no MIDI,
// with 128 host events and with the MIDI clock running. Instance creation and the state calls
// are reported against a memcpy of the same bytes in the same run ("ratio" = operation / copy).
// Each figure is the fastest of many runs, so a busy machine does not distort it.
#include "engine/TavrinAudioProcessor.h"
#include "model/HostStateBlock.h"
#include "tests/common/RollingPlayHead.h"
#include "tests/common/SinkMidiBackend.h"
#include "bench/CopyBound.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <limits>

namespace
{
constexpr double rate = 48000.0;
constexpr int bankStoreBytes = 811021;  // what a new instance reads at start-up

void reportAgainstCopy (benchmark::State& state, double fastestSeconds, int bytes)
{
    const auto copy = fastestCopySeconds ((size_t) bytes);
    state.counters["seconds_fastest"] = fastestSeconds;
    state.counters["memcpy_seconds"] = copy;
    state.counters["ratio"] = fastestSeconds / copy;
}

enum class Load { none, hostEvents, clock };

void ProcessBlock (benchmark::State& state, Load load)
{
    const int blockSize = (int) state.range (0);
    SinkMidiSetting setting;
    TavrinAudioProcessor processor;
    RollingPlayHead head (120.0, rate);
    processor.midiState.clockEnabled = load == Load::clock;
    processor.setPlayHead (load == Load::clock ? &head : nullptr);
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi, hostEvents;
    midi.ensureSize (8192);
    if (load == Load::hostEvents)
        for (int i = 0; i < 128; ++i)
            hostEvents.addEvent (i % 2 == 0 ? juce::MidiMessage::noteOn (1, 36 + i % 48, (juce::uint8) 90)
                                            : juce::MidiMessage::controllerEvent (1, 7, i % 128),
                                 i * blockSize / 128);

    double fastest = std::numeric_limits<double>::max();
    for (auto _ : state)
    {
        midi.clear();
        midi.addEvents (hostEvents, 0, -1, 0);
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock (audio, midi);
        fastest = std::min (fastest, secondsSince (start));
        head.samplesPlayed += blockSize;
    }
    processor.setPlayHead (nullptr);
    state.counters["budget_pct"] = 100.0 * fastest / (blockSize / rate);
    state.counters["seconds_fastest"] = fastest;
}

void CreateInstance (benchmark::State& state)
{
    SinkMidiSetting setting;
    { TavrinAudioProcessor first; }  // writes the bank store that every later instance reads

    double fastest = std::numeric_limits<double>::max();
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        auto processor = std::make_unique<TavrinAudioProcessor>();
        fastest = std::min (fastest, secondsSince (start));
        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
    reportAgainstCopy (state, fastest, bankStoreBytes);
}

void GetState (benchmark::State& state)
{
    SinkMidiSetting setting;
    TavrinAudioProcessor processor;
    processor.setCurrentProgram (3);
    double fastest = std::numeric_limits<double>::max();
    for (auto _ : state)
    {
        juce::MemoryBlock block;
        const auto start = std::chrono::steady_clock::now();
        processor.getStateInformation (block);
        fastest = std::min (fastest, secondsSince (start));
        benchmark::DoNotOptimize (block.getData());
    }
    reportAgainstCopy (state, fastest, HostStateBlock::bankBlockSize);
}

void SetState (benchmark::State& state)
{
    SinkMidiSetting setting;
    TavrinAudioProcessor processor;
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    double fastest = std::numeric_limits<double>::max();
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        processor.setStateInformation (block.getData(), (int) block.getSize());
        fastest = std::min (fastest, secondsSince (start));
    }
    reportAgainstCopy (state, fastest, HostStateBlock::bankBlockSize);
}
}

BENCHMARK_CAPTURE (ProcessBlock, NoMidi, Load::none)->Arg (64)->Arg (512)->Arg (2048);
BENCHMARK_CAPTURE (ProcessBlock, HostEvents128, Load::hostEvents)->Arg (64)->Arg (512)->Arg (2048);
BENCHMARK_CAPTURE (ProcessBlock, ClockRunning, Load::clock)->Arg (64)->Arg (512)->Arg (2048);
BENCHMARK (CreateInstance)->Unit (benchmark::kMillisecond);
BENCHMARK (GetState)->Unit (benchmark::kMicrosecond);
BENCHMARK (SetState)->Unit (benchmark::kMicrosecond);
