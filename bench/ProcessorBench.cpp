// The processor as a host drives it. processBlock is reported as a share of the block's
// real-time budget at 48 kHz ("budget_pct": 100 would use the whole block's time), with no MIDI,
// with 128 host events and with the MIDI clock running, while another thread keeps building the
// bank store image under the engine's lock, as the message thread does when it saves; and with
// 128 host events and the clock waiting behind a host program change while another thread holds
// the engine's lock: the fastest block, the 99.9th percentile ("p999_budget_pct") and the worst
// ("worst_budget_pct").
// Host automation beside the editor: 128 host events and 16 automated parameters a 64-sample
// block, with the editor open while the message thread refreshes the whole panel over and over,
// the same with the MIDI clock running, the same with the blocks alternating between two worker
// threads, and the same run with no editor. Every block counted is timed with its two floors on
// the same thread (see BlockTimes): an empty JUCE instrument's block right after it, and work as
// long as the typical block, which shows what the machine itself adds to work of that length;
// "p999_over_same_length" is the block's p99.9 over the latter's. The 64-sample host-event run
// and the automation runs count 10000 blocks each, so that a p99.9 is not one chance hiccup of
// the machine.
// The worst block may be the machine's rather than the plug-in's: a virtual processor stolen for
// a few milliseconds makes any block, or the same-length work, take more than its budget. So each
// run also tells which blocks and same-length runs the machine interrupted (switched the thread
// out, or stole its processor: see BlockTimes), how many ("blocks_interrupted",
// "same_length_interrupted"), and the worst of the others ("worst_uninterrupted_budget_pct"
// beside "same_length_worst_uninterrupted_budget_pct"): the plug-in's own worst block.
// Instance creation is reported against creating an empty JUCE instrument with the same buses
// ("ratio" = processor / empty), the state calls against a memcpy of the same bytes; those
// figures are the fastest of many runs, so a busy machine does not distort them.
#include "editor/EditorPanel.h"
#include "editor/MainComp.h"
#include "editor/TavrinAudioProcessorEditor.h"
#include "engine/host/TavrinAudioProcessor.h"
#include "tests/common/LockHolder.h"
#include "tests/common/MessageLoopWait.h"
#include "model/HostStateBlock.h"
#include "tests/common/RollingPlayHead.h"
#include "tests/common/SinkMidiBackend.h"
#include "bench/CopyBound.h"
#include "bench/EmptyInstrument.h"
#include "bench/SameLengthWork.h"
#include "bench/ThreadTime.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <thread>

namespace
{
constexpr double rate = 48000.0;
// Blocks counted in the runs whose p99.9 is compared with its floors': ten above it. The test
// suite's smoke run (TAVRIN_BENCH_SMOKE set) counts a hundred, which runs every step of the count
// and its report in a fraction of the time but makes no p99.9 worth reading.
const int countedBlocks = std::getenv ("TAVRIN_BENCH_SMOKE") != nullptr ? 100 : 10000;

void reportAgainstCopy (benchmark::State& state, double fastestSeconds, int bytes)
{
    const auto copy = fastestCopySeconds ((size_t) bytes);
    state.counters["seconds_fastest"] = fastestSeconds;
    state.counters["memcpy_seconds"] = copy;
    state.counters["ratio"] = fastestSeconds / copy;
}

enum class Load { none, hostEvents, clock, behindAWaitingProgramChange };

// Hosts run their audio thread at a real-time priority, above every thread of normal priority
// (the plug-in's own among them); the blocks are timed on such a thread where the system allows
// it ("realtime" = 1), which the counters report.
class RealtimePriority
{
public:
    RealtimePriority()
    {
       #if JUCE_LINUX
        pthread_getschedparam (pthread_self(), &policy, &param);
        sched_param realtime {};
        realtime.sched_priority = sched_get_priority_min (SCHED_FIFO) + 10;
        granted = pthread_setschedparam (pthread_self(), SCHED_FIFO, &realtime) == 0;
       #endif
    }

    ~RealtimePriority()
    {
       #if JUCE_LINUX
        if (granted)
            pthread_setschedparam (pthread_self(), policy, &param);
       #endif
    }

    bool granted = false;

private:
   #if JUCE_LINUX
    int policy = SCHED_OTHER;
    sched_param param {};
   #endif
};

// Saves banks on a thread of its own for as long as it lives, as the message thread does.
class BankSaver : public juce::Thread
{
public:
    explicit BankSaver (MidiCntrState& e) : juce::Thread ("bank saver"), engine (e) { startThread(); }
    ~BankSaver() override { stopThread (5000); }

private:
    void run() override
    {
        while (! threadShouldExit())
            benchmark::DoNotOptimize (engine.buildBankLibraryImage().getSize());
    }

    MidiCntrState& engine;
};

// The times of a run's blocks beside their floors, each block counted with both of its floors
// so that every percentile compares equal numbers of runs: the empty instrument's block
// ("floor_...") and work as long as the processor's typical block ("same_length_...", see
// SameLengthWork). The first blocks only warm up and show how long a typical block is; they
// are not counted. A p99.9 rests on its run's slowest tenth of a percent: the more blocks
// counted, the less it is one chance hiccup of the machine.
//
// Each block and each same-length run is timed with what the machine did to its thread
// meanwhile (ThreadTime): a run the machine interrupted (another thread ran, or the hypervisor
// ran another machine) tells of the machine, whichever of the two it hit. The worst of those it
// did not interrupt is the block's own worst ("worst_uninterrupted_budget_pct"), set against the
// same-length work's ("same_length_worst_uninterrupted_budget_pct"), which shows what the
// thread's counts cannot tell apart: interrupts served on its processor (the thread's own time
// where the kernel does not account them apart) and a processor slowed by its neighbours.
// "blocks_interrupted" and "same_length_interrupted" count the others. A block that waited in
// the kernel ("blocks_slept") or met a page fault ("blocks_faulted") did that itself: it counts
// as uninterrupted, and both counts should be 0.
class BlockTimes
{
public:
    // Blocks played before any is counted; the same-length work follows the median of each run of
    // as many blocks.
    static constexpr size_t warmUpBlocks = 500;

    explicit BlockTimes (size_t maxCounted)
    {
        recent.reserve (warmUpBlocks);
        for (auto* v : { &blocks, &sameLength })
            v->reserve (maxCounted);
        floorSeconds.reserve (maxCounted);
    }

    // Plays one block on its thread (timedBlock times it with ThreadTime::of) and times its
    // floors beside it (timedEmptyBlock returns the empty instrument's seconds). What runs first
    // after the thread wakes pays for the wake: caches and a processor that the machine gave to
    // others while it slept. The block and the same-length work take turns at running first, so
    // that each pays it as often.
    template <typename TimedBlock, typename TimedEmptyBlock>
    void play (TimedBlock&& timedBlock, TimedEmptyBlock&& timedEmptyBlock)
    {
        const bool counting = work != nullptr && blocks.size() < blocks.capacity();
        const bool sameLengthFirst = counting && blocks.size() % 2 == 1;
        const auto timedSameLength = [this] { return ThreadTime::of ([this] { work->run(); }); };
        const auto sameLengthBefore = sameLengthFirst ? timedSameLength() : ThreadTime {};
        const ThreadTime block = timedBlock();
        const auto emptyBlockSeconds = timedEmptyBlock();
        if (counting)
        {
            blocks.push_back (block);
            floorSeconds.push_back (emptyBlockSeconds);
            sameLength.push_back (sameLengthFirst ? sameLengthBefore : timedSameLength());
        }
        followLength (block.seconds);
    }

    void report (benchmark::State& state, double budgetSeconds)
    {
        state.counters["blocks_counted"] = (double) blocks.size();
        if (blocks.empty())
            return;
        const auto pct = [&] (double s) { return 100.0 * s / budgetSeconds; };
        auto seconds = sorted (blocks, false), sameLengthSeconds = sorted (sameLength, false);
        std::sort (floorSeconds.begin(), floorSeconds.end());
        state.counters["budget_pct"] = pct (seconds.front());
        state.counters["p999_budget_pct"] = pct (p999 (seconds));
        state.counters["worst_budget_pct"] = pct (seconds.back());
        state.counters["seconds_fastest"] = seconds.front();
        for (const auto& [name, floor] : { std::pair { "floor", &floorSeconds }, std::pair { "same_length", &sameLengthSeconds } })
        {
            state.counters[std::string (name) + "_p999_budget_pct"] = pct (p999 (*floor));
            state.counters[std::string (name) + "_worst_budget_pct"] = pct (floor->back());
        }
        state.counters["p999_over_same_length"] = p999 (seconds) / p999 (sameLengthSeconds);

        const auto uninterrupted = sorted (blocks, true), sameLengthUninterrupted = sorted (sameLength, true);
        const auto worstOf = [&] (const std::vector<double>& sorted) { return sorted.empty() ? 0.0 : pct (sorted.back()); };
        state.counters["worst_uninterrupted_budget_pct"] = worstOf (uninterrupted);
        state.counters["blocks_interrupted"] = (double) (blocks.size() - uninterrupted.size());
        state.counters["same_length_worst_uninterrupted_budget_pct"] = worstOf (sameLengthUninterrupted);
        state.counters["same_length_interrupted"] = (double) (sameLength.size() - sameLengthUninterrupted.size());
        const auto countOf = [this] (auto&& has) { return (double) std::count_if (blocks.begin(), blocks.end(), has); };
        state.counters["blocks_slept"] = countOf ([] (const ThreadTime& t) { return t.slept > 0; });
        state.counters["blocks_faulted"] = countOf ([] (const ThreadTime& t) { return t.faults > 0; });
    }

private:
    // The typical block's length changes as the run goes on (the first blocks meet cold caches,
    // a panel still being built): the same-length work follows the median of the last
    // warmUpBlocks blocks.
    void followLength (double blockSeconds)
    {
        recent.push_back (blockSeconds);
        if (recent.size() < warmUpBlocks)
            return;
        const auto middle = recent.begin() + (std::ptrdiff_t) recent.size() / 2;
        std::nth_element (recent.begin(), middle, recent.end());
        if (work == nullptr)
            work = std::make_unique<SameLengthWork> (*middle);
        else
            work->setLength (*middle);
        recent.clear();
    }

    static double p999 (const std::vector<double>& sorted) { return sorted[(size_t) (0.999 * (double) (sorted.size() - 1))]; }

    // The seconds of every run, or only of those the machine did not interrupt, in order.
    static std::vector<double> sorted (const std::vector<ThreadTime>& times, bool uninterruptedOnly)
    {
        std::vector<double> seconds;
        for (const auto& time : times)
            if (! uninterruptedOnly || ! time.interrupted())
                seconds.push_back (time.seconds);
        std::sort (seconds.begin(), seconds.end());
        return seconds;
    }

    std::vector<ThreadTime> blocks, sameLength;
    std::vector<double> recent, floorSeconds;
    std::unique_ptr<SameLengthWork> work;
};

// The floor of a block: the same buffers through an empty instrument, on the same thread.
double floorBlockSeconds (EmptyInstrument& floorInstrument, juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi, const juce::MidiBuffer& hostEvents)
{
    midi.clear();
    midi.addEvents (hostEvents, 0, -1, 0);
    const auto start = std::chrono::steady_clock::now();
    floorInstrument.processBlock (audio, midi);
    return secondsSince (start);
}

void ProcessBlock (benchmark::State& state, Load load)
{
    const int blockSize = (int) state.range (0);
    SinkMidiSetting setting;
    TavrinAudioProcessor processor;
    EmptyInstrument floorInstrument;
    RollingPlayHead head (120.0, rate);
    const bool waits = load == Load::behindAWaitingProgramChange;
    processor.midiState.clockEnabled = load == Load::clock || waits;
    processor.setPlayHead (load == Load::clock || waits ? &head : nullptr);
    for (juce::AudioProcessor* p : { (juce::AudioProcessor*) &processor, (juce::AudioProcessor*) &floorInstrument })
    {
        p->setRateAndBufferSizeDetails (rate, blockSize);
        p->prepareToPlay (rate, blockSize);
    }

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi, hostEvents;
    midi.ensureSize (8192);
    if (load == Load::hostEvents || waits)
        for (int i = 0; i < 128; ++i)
            hostEvents.addEvent (i % 2 == 0 ? juce::MidiMessage::noteOn (1, 36 + i % 48, (juce::uint8) 90)
                                            : juce::MidiMessage::controllerEvent (1, 7, i % 128),
                                 i * blockSize / 128);

    BlockTimes times (1 << 20);
    bool realtime = false;
    {
        BankSaver saver (processor.midiState);
        // Everything after the first block's program change waits behind it, in the backlog
        // until that is full, and then is given up.
        std::optional<LockHolder<EngineLock>> heldElsewhere;
        if (waits)
            heldElsewhere.emplace (processor.midiState.lock);
        bool first = true;
        const RealtimePriority priority;
        realtime = priority.granted;
        for (auto _ : state)
        {
            times.play ([&]
            {
                midi.clear();
                midi.addEvents (hostEvents, 0, -1, 0);
                if (waits && std::exchange (first, false))
                    midi.addEvent (juce::MidiMessage::programChange (1, 7), 0);
                return ThreadTime::of ([&] { processor.processBlock (audio, midi); });
            }, [&] { return floorBlockSeconds (floorInstrument, audio, midi, hostEvents); });
            head.samplesPlayed += blockSize;
            // Blocks come faster than in real time: the sender is given the time to keep up, as
            // it does at the real block rate, so that no block meets a full queue.
            processor.midiState.getOutput().waitUntilDelivered (1000);
        }
    }
    processor.setPlayHead (nullptr);
    times.report (state, blockSize / rate);
    state.counters["realtime"] = realtime ? 1.0 : 0.0;
}

// The host's automation of 16 parameters as JUCE's wrappers make it: a read, then a write when
// the value differs.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
void automate16 (TavrinAudioProcessor& processor, int block)
{
    for (int i = 0; i < 16; ++i)
    {
        const int hostIndex = (i * 53) % 873;
        const float value = (float) ((block + i) % 16) / 16.0f;
        if (processor.getParameter (hostIndex) != value)
            processor.setParameter (hostIndex, value);
    }
}
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

enum class Editor { closed, open };

// Hosts with a pool of audio workers hand each block to whichever is free: the blocks then
// alternate between threads, each at the audio thread's priority, and each waits for its turn.
class TakingTurns
{
public:
    explicit TakingTurns (int numWorkers) : turns ((size_t) numWorkers) { turns.front().signal(); }

    // Plays blocks 0 .. numBlocks - 1, block b on worker b % the number of workers.
    void play (int numBlocks, const std::function<void (int)>& playBlock, bool& realtime)
    {
        std::vector<std::thread> workers;
        for (int k = 0; k < (int) turns.size(); ++k)
            workers.emplace_back ([&, k]
            {
                const RealtimePriority priority;
                if (k == 0)
                    realtime = priority.granted;
                for (int b = k; b < numBlocks; b += (int) turns.size())
                {
                    turns[(size_t) k].wait();
                    playBlock (b);
                    turns[(size_t) (b + 1) % turns.size()].signal();
                }
            });
        for (auto& worker : workers)
            worker.join();
    }

private:
    std::vector<juce::WaitableEvent> turns;
};

void AutomationBesideTheEditor (benchmark::State& state, Editor editorState, Load load, int numWorkers = 1)
{
    constexpr int blockSize = 64;
    const int blocks = (int) BlockTimes::warmUpBlocks + countedBlocks;
    SinkMidiSetting setting;
    TavrinAudioProcessor processor;
    EmptyInstrument floorInstrument;
    RollingPlayHead head (120.0, rate);
    const bool waits = load == Load::behindAWaitingProgramChange;
    processor.midiState.clockEnabled = load == Load::clock || waits;
    processor.setPlayHead (load == Load::clock || waits ? &head : nullptr);
    for (juce::AudioProcessor* p : { (juce::AudioProcessor*) &processor, (juce::AudioProcessor*) &floorInstrument })
    {
        p->setRateAndBufferSizeDetails (rate, blockSize);
        p->prepareToPlay (rate, blockSize);
    }
    std::unique_ptr<juce::AudioProcessorEditor> editor (editorState == Editor::open ? processor.createEditor() : nullptr);

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi, hostEvents;
    midi.ensureSize (8192);
    for (int i = 0; i < 128; ++i)
        hostEvents.addEvent (i % 2 == 0 ? juce::MidiMessage::noteOn (1, 36 + i % 48, (juce::uint8) 90)
                                        : juce::MidiMessage::controllerEvent (1, 1 + i % 8, i % 128),
                             i * blockSize / 128);

    BlockTimes times (countedBlocks);
    std::atomic<bool> finished { false };
    bool realtime = false;
    const auto playBlock = [&] (int b)
    {
        times.play ([&]
        {
            midi.clear();
            midi.addEvents (hostEvents, 0, -1, 0);
            return ThreadTime::of ([&]
            {
                automate16 (processor, b);
                processor.processBlock (audio, midi);
            });
        }, [&] { return floorBlockSeconds (floorInstrument, audio, midi, hostEvents); });
        head.samplesPlayed += blockSize;
        processor.midiState.getOutput().waitUntilDelivered (1000);
    };
    for (auto _ : state)
    {
        std::thread audioThreads ([&]
        {
            TakingTurns (numWorkers).play (blocks, playBlock, realtime);
            finished = true;
        });
        while (! finished)
        {
            if (auto* open = dynamic_cast<TavrinAudioProcessorEditor*> (editor.get()))
                open->getMainPanel().editorPanel->refreshAll();
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                std::this_thread::yield();
        }
        audioThreads.join();
    }
    editor.reset();
    processor.setPlayHead (nullptr);

    const double budget = blockSize / rate;
    times.report (state, budget);
    state.counters["realtime"] = realtime ? 1.0 : 0.0;
}

double fastestEmptyInstrumentSeconds()
{
    double fastest = std::numeric_limits<double>::max();
    for (int run = 0; run < 200; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        auto instrument = std::make_unique<EmptyInstrument>();
        fastest = std::min (fastest, secondsSince (start));
        benchmark::DoNotOptimize (instrument.get());
    }
    return fastest;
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
    const auto floor = fastestEmptyInstrumentSeconds();
    state.counters["seconds_fastest"] = fastest;
    state.counters["empty_instrument_seconds"] = floor;
    state.counters["ratio"] = fastest / floor;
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
BENCHMARK_CAPTURE (ProcessBlock, HostEvents128, Load::hostEvents)->Arg (64)
    ->Iterations ((benchmark::IterationCount) BlockTimes::warmUpBlocks + countedBlocks);
// A longer block waits for the output to deliver its events over the block's length: 10000 of
// them would take minutes, so these count the blocks Google Benchmark's own time allows.
static const auto* const longerHostEventBlocks = benchmark::RegisterBenchmark ("ProcessBlock/HostEvents128", [] (benchmark::State& state) { ProcessBlock (state, Load::hostEvents); })
    ->Arg (512)->Arg (2048);
BENCHMARK_CAPTURE (ProcessBlock, ClockRunning, Load::clock)->Arg (64)->Arg (512)->Arg (2048);
BENCHMARK_CAPTURE (ProcessBlock, BehindAWaitingProgramChange, Load::behindAWaitingProgramChange)->Arg (64)->Arg (512)->Arg (2048);
BENCHMARK_CAPTURE (AutomationBesideTheEditor, EditorClosed, Editor::closed, Load::hostEvents)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (AutomationBesideTheEditor, EditorOpen, Editor::open, Load::hostEvents)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (AutomationBesideTheEditor, EditorOpenClockOn, Editor::open, Load::clock)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (AutomationBesideTheEditor, EditorOpenTwoWorkers, Editor::open, Load::hostEvents, 2)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (CreateInstance)->Unit (benchmark::kMillisecond);
BENCHMARK (GetState)->Unit (benchmark::kMicrosecond);
BENCHMARK (SetState)->Unit (benchmark::kMicrosecond);
