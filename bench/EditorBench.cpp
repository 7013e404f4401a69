// The editor's costs, each against a floor measured in the same run:
// - opening: editor construction up to its first painted frame, cold (the first editor of a
//   processor, whose picture store still decodes its pictures) and warm (a later one), against
//   an empty plug-in editor of the same size built and painted the same way; "x_empty" is how
//   many times longer it takes; "construction_ms" is the part spent before the first paint.
// - event drain: 1000 queued parameter events drained and shown, against the queue copy alone;
//   reported as the worst and the mean share of a 60 Hz frame (16.7 ms).
#include "editor/MainComp.h"
#include "editor/TavrinAudioProcessorEditor.h"
#include "engine/TavrinAudioProcessor.h"
#include "tests/common/TemporarySettingsFolder.h"
#include <benchmark/benchmark.h>

namespace
{
constexpr double frameSeconds = 1.0 / 60.0;
constexpr int queuedEvents = 1000;

class NoDevices : public MidiDeviceBackend
{
public:
    juce::Array<juce::MidiDeviceInfo> getAvailableDevices (bool) override { return {}; }
    std::unique_ptr<MidiInputDevice> openInput (const juce::String&, juce::MidiInputCallback*) override { return {}; }
    std::unique_ptr<MidiOutputDevice> openOutput (const juce::String&) override { return {}; }
};

struct EmptyEditor : public juce::AudioProcessorEditor
{
    EmptyEditor (juce::AudioProcessor& p, int w, int h) : juce::AudioProcessorEditor (p) { setSize (w, h); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

double secondsOf (const std::function<void()>& operation)
{
    const auto start = juce::Time::getHighResolutionTicks();
    operation();
    return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
}

void paintFirstFrame (juce::Component& editor)
{
    juce::Image frame (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (frame);
    editor.paintEntireComponent (g, true);
}

struct BenchProcessor
{
    TemporarySettingsFolder folder;
    NoDevices devices;
    ScopedMidiDeviceBackend backend { devices };
    std::unique_ptr<TavrinAudioProcessor> processor = std::make_unique<TavrinAudioProcessor>();
};

void openEditor (benchmark::State& state, bool cold)
{
    double measured = 0.0, construction = 0.0, empty = 0.0, worst = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        BenchProcessor bench;
        if (cold)
            juce::ImageCache::releaseUnusedImages();  // every picture is decoded again
        else
            paintFirstFrame (*std::make_unique<TavrinAudioProcessorEditor> (*bench.processor));
        state.ResumeTiming();

        std::unique_ptr<TavrinAudioProcessorEditor> editor;
        const double built = secondsOf ([&] { editor = std::make_unique<TavrinAudioProcessorEditor> (*bench.processor); });
        const double painted = secondsOf ([&] { paintFirstFrame (*editor); });
        const double closed = secondsOf ([&] { editor.reset(); });
        measured += built + painted + closed;
        construction += built;
        worst = juce::jmax (worst, built + painted + closed);

        state.PauseTiming();
        empty += secondsOf ([&] { paintFirstFrame (*std::make_unique<EmptyEditor> (*bench.processor, 1000, 882)); });
        state.ResumeTiming();
    }
    const auto n = (double) state.iterations();
    state.counters["ms_mean"] = measured / n * 1000.0;
    state.counters["ms_worst"] = worst * 1000.0;
    state.counters["construction_ms"] = construction / n * 1000.0;
    state.counters["empty_ms"] = empty / n * 1000.0;
    state.counters["x_empty"] = empty > 0.0 ? measured / empty : 0.0;
}
}

static void EditorOpenCold (benchmark::State& state) { openEditor (state, true); }
static void EditorOpenWarm (benchmark::State& state) { openEditor (state, false); }
BENCHMARK (EditorOpenCold)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorOpenWarm)->Unit (benchmark::kMillisecond);

static void DrainParameterEvents (benchmark::State& state)
{
    BenchProcessor bench;
    TavrinAudioProcessorEditor editor (*bench.processor);
    auto& engine = bench.processor->midiState;
    auto& panel = editor.getMainPanel();

    double measured = 0.0, worst = 0.0, copyOnly = 0.0;
    auto fillQueue = [&engine]
    {
        for (int i = 0; i < queuedEvents; ++i)
            engine.postEvent (EventCodes::parameter (i % 512, i & 0x7f));
    };
    for (auto _ : state)
    {
        state.PauseTiming();
        fillQueue();
        state.ResumeTiming();
        const double seconds = secondsOf ([&] { panel.collectEvents(); });
        measured += seconds;
        worst = juce::jmax (worst, seconds);

        state.PauseTiming();
        fillQueue();
        copyOnly += secondsOf ([&] { benchmark::DoNotOptimize (engine.takeEvents()); });
        state.ResumeTiming();
    }
    const auto n = (double) state.iterations();
    state.counters["frame_share_mean"] = measured / n / frameSeconds;
    state.counters["frame_share_worst"] = worst / frameSeconds;
    state.counters["copy_us"] = copyOnly / n * 1.0e6;
    state.counters["x_copy"] = copyOnly > 0.0 ? measured / copyOnly : 0.0;
}
BENCHMARK (DrainParameterEvents)->Unit (benchmark::kMicrosecond);
