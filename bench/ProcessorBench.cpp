// The processor as a host drives it. processBlock is reported as a share of the block's
// real-time budget at 48 kHz ("budget_pct": 100 would use the whole block's time), with no MIDI,
// with 128 host events and with the MIDI clock running, while another thread keeps building the
// bank store image under the engine's lock, as the message thread does when it saves: the fastest
// block, the 99.9th percentile ("p999_budget_pct") and the worst ("worst_budget_pct").
// Host automation beside the editor: 128 host events and 16 automated parameters a 64-sample
// block, with the editor open while the message thread refreshes the whole panel over and over,
// the same with the MIDI clock running, and the same run with no editor. Every block is timed
// with its floor ("floor_..."), an empty JUCE instrument's block timed right after it on the same
// thread, which shows what the machine itself adds.
// Instance creation is reported against creating an empty JUCE instrument with the same buses
// ("ratio" = processor / empty), the state calls against a memcpy of the same bytes; those
// figures are the fastest of many runs, so a busy machine does not distort them.
#include "editor/EditorPanel.h"
#include "editor/MainComp.h"
#include "editor/TavrinAudioProcessorEditor.h"
#include "engine/TavrinAudioProcessor.h"
#include "tests/common/MessageLoopWait.h"
#include "model/HostStateBlock.h"
#include "tests/common/RollingPlayHead.h"
#include "tests/common/SinkMidiBackend.h"
#include "bench/CopyBound.h"
#include "bench/EmptyInstrument.h"
#include "bench/SameLengthWork.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <limits>
#include <thread>

namespace
{
constexpr double rate = 48000.0;

void reportAgainstCopy (benchmark::State& state, double fastestSeconds, int bytes)
{
    const auto copy = fastestCopySeconds ((size_t) bytes);
    state.counters["seconds_fastest"] = fastestSeconds;
    state.counters["memcpy_seconds"] = copy;
    state.counters["ratio"] = fastestSeconds / copy;
}

enum class Load { none, hostEvents, clock };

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

void reportBlockTimes (benchmark::State& state, std::vector<double>& seconds, double budgetSeconds)
{
    std::sort (seconds.begin(), seconds.end());
    const auto percentile = [&] (double p) { return seconds[(size_t) (p * (double) (seconds.size() - 1))]; };
    state.counters["budget_pct"] = 100.0 * seconds.front() / budgetSeconds;
    state.counters["p999_budget_pct"] = 100.0 * percentile (0.999) / budgetSeconds;
    state.counters["worst_budget_pct"] = 100.0 * seconds.back() / budgetSeconds;
    state.counters["seconds_fastest"] = seconds.front();
}

void reportFloorTimes (benchmark::State& state, std::vector<double>& floorSeconds, double budgetSeconds, const char* name = "floor")
{
    std::sort (floorSeconds.begin(), floorSeconds.end());
    state.counters[std::string (name) + "_p999_budget_pct"] = 100.0 * floorSeconds[(size_t) (0.999 * (double) (floorSeconds.size() - 1))] / budgetSeconds;
    state.counters[std::string (name) + "_worst_budget_pct"] = 100.0 * floorSeconds.back() / budgetSeconds;
}

// The second floor: work as long as the processor's typical block, once its first blocks have
// shown how long that is ("same_length_..."; see SameLengthWork).
class SameLengthFloor
{
public:
    void addAfter (const std::vector<double>& blockSeconds)
    {
        if (work == nullptr && blockSeconds.size() == calibrationBlocks)
        {
            auto sorted = blockSeconds;
            std::sort (sorted.begin(), sorted.end());
            work = std::make_unique<SameLengthWork> (sorted[sorted.size() / 2]);
        }
        if (work != nullptr && seconds.size() < seconds.capacity())
            seconds.push_back (work->timedRun());
    }

    void report (benchmark::State& state, double budgetSeconds)
    {
        if (! seconds.empty())
            reportFloorTimes (state, seconds, budgetSeconds, "same_length");
    }

    std::vector<double> seconds = [] { std::vector<double> v; v.reserve (1 << 20); return v; }();

private:
    static constexpr size_t calibrationBlocks = 500;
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
    processor.midiState.clockEnabled = load == Load::clock;
    processor.setPlayHead (load == Load::clock ? &head : nullptr);
    for (juce::AudioProcessor* p : { (juce::AudioProcessor*) &processor, (juce::AudioProcessor*) &floorInstrument })
    {
        p->setRateAndBufferSizeDetails (rate, blockSize);
        p->prepareToPlay (rate, blockSize);
    }

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi, hostEvents;
    midi.ensureSize (8192);
    if (load == Load::hostEvents)
        for (int i = 0; i < 128; ++i)
            hostEvents.addEvent (i % 2 == 0 ? juce::MidiMessage::noteOn (1, 36 + i % 48, (juce::uint8) 90)
                                            : juce::MidiMessage::controllerEvent (1, 7, i % 128),
                                 i * blockSize / 128);

    std::vector<double> seconds, floorSeconds;
    seconds.reserve (1 << 20);
    floorSeconds.reserve (1 << 20);
    SameLengthFloor sameLength;
    bool realtime = false;
    {
        BankSaver saver (processor.midiState);
        const RealtimePriority priority;
        realtime = priority.granted;
        for (auto _ : state)
        {
            midi.clear();
            midi.addEvents (hostEvents, 0, -1, 0);
            const auto start = std::chrono::steady_clock::now();
            processor.processBlock (audio, midi);
            const auto blockSeconds = secondsSince (start);
            const auto floor = floorBlockSeconds (floorInstrument, audio, midi, hostEvents);
            if (seconds.size() < seconds.capacity())
            {
                seconds.push_back (blockSeconds);
                floorSeconds.push_back (floor);
            }
            sameLength.addAfter (seconds);
            head.samplesPlayed += blockSize;
            // Blocks come faster than in real time: the sender is given the time to keep up, as
            // it does at the real block rate, so that no block meets a full queue.
            processor.midiState.ports->waitUntilSent (1000);
        }
    }
    processor.setPlayHead (nullptr);
    sameLength.report (state, blockSize / rate);
    reportBlockTimes (state, seconds, blockSize / rate);
    reportFloorTimes (state, floorSeconds, blockSize / rate);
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

void AutomationBesideTheEditor (benchmark::State& state, Editor editorState, Load load)
{
    constexpr int blockSize = 64, blocks = 10000;
    SinkMidiSetting setting;
    TavrinAudioProcessor processor;
    EmptyInstrument floorInstrument;
    RollingPlayHead head (120.0, rate);
    processor.midiState.clockEnabled = load == Load::clock;
    processor.setPlayHead (load == Load::clock ? &head : nullptr);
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

    std::vector<double> seconds, floorSeconds;
    seconds.reserve (blocks);
    floorSeconds.reserve (blocks);
    SameLengthFloor sameLength;
    std::atomic<bool> finished { false };
    bool realtime = false;
    for (auto _ : state)
    {
        std::thread audioThread ([&]
        {
            const RealtimePriority priority;
            realtime = priority.granted;
            midi.clear();
            processor.processBlock (audio, midi);  // the host's audio thread from its first automation on
            for (int b = 0; b < blocks; ++b)
            {
                midi.clear();
                midi.addEvents (hostEvents, 0, -1, 0);
                const auto start = std::chrono::steady_clock::now();
                automate16 (processor, b);
                processor.processBlock (audio, midi);
                seconds.push_back (secondsSince (start));
                floorSeconds.push_back (floorBlockSeconds (floorInstrument, audio, midi, hostEvents));
                sameLength.addAfter (seconds);
                head.samplesPlayed += blockSize;
                processor.midiState.ports->waitUntilSent (1000);
            }
            finished = true;
        });
        while (! finished)
        {
            if (auto* open = dynamic_cast<TavrinAudioProcessorEditor*> (editor.get()))
                open->getMainPanel().editorPanel->refreshAll();
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                std::this_thread::yield();
        }
        audioThread.join();
    }
    editor.reset();
    processor.setPlayHead (nullptr);

    const double budget = blockSize / rate;
    sameLength.report (state, budget);
    reportBlockTimes (state, seconds, budget);
    reportFloorTimes (state, floorSeconds, budget);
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
BENCHMARK_CAPTURE (ProcessBlock, HostEvents128, Load::hostEvents)->Arg (64)->Arg (512)->Arg (2048);
BENCHMARK_CAPTURE (ProcessBlock, ClockRunning, Load::clock)->Arg (64)->Arg (512)->Arg (2048);
BENCHMARK_CAPTURE (AutomationBesideTheEditor, EditorClosed, Editor::closed, Load::hostEvents)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (AutomationBesideTheEditor, EditorOpen, Editor::open, Load::hostEvents)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (AutomationBesideTheEditor, EditorOpenClockOn, Editor::open, Load::clock)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (CreateInstance)->Unit (benchmark::kMillisecond);
BENCHMARK (GetState)->Unit (benchmark::kMicrosecond);
BENCHMARK (SetState)->Unit (benchmark::kMicrosecond);
