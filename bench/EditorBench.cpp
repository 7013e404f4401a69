// The editor's costs, each against a floor measured in the same run:
// - opening: editor construction up to its first painted frame, in processor time of the
//   message thread, as are its floors. Warm: a later editor of a processor, whose pictures are
//   decoded already; bound: "x_frame" = warm / one frame of the
//   same editor at its size painted in full (every buffered image redrawn) stays within 2.
//   Cold: the first editor in a process with no picture decoded; bound: "x_floor" = cold / (one
//   frame + decoding the pictures the first frame shows) stays within 2. "empty_ms" is an empty
//   plug-in editor of the same size built and painted the same way, for comparison;
//   "construction_ms" is the part spent before the first paint, "decoded" the number of pictures
//   the opening decoded.
// - event drain: 1000 queued parameter events drained and shown, against the queue copy alone;
//   reported as the worst and the mean share of a 60 Hz frame (16.7 ms).
#include "controls/DecodedPictures.h"
#include "editor/MainComp.h"
#include "editor/TavrinAudioProcessorEditor.h"
#include "engine/host/TavrinAudioProcessor.h"
#include "tests/common/TemporarySettingsFolder.h"
#include <benchmark/benchmark.h>
#include <ctime>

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

// The calling thread's processor time: everything measured here runs on it, and other programs
// busy on the machine do not stretch it as they stretch wall-clock time.
double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

double secondsOf (const std::function<void()>& operation)
{
    const auto start = threadSeconds();
    operation();
    return threadSeconds() - start;
}

double wallSecondsOf (const std::function<void()>& operation)
{
    const auto start = juce::Time::getHighResolutionTicks();
    operation();
    return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
}

void paintFrame (juce::Component& editor)
{
    juce::Image frame (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (frame);
    editor.paintEntireComponent (g, true);
}

// Marks every component for repainting, which also drops what the buffered ones had drawn.
void invalidateAll (juce::Component& component)
{
    component.repaint();
    for (auto* child : component.getChildren())
        invalidateAll (*child);
}

// One frame of an open editor painted in full, as after a change that touches everything.
double fullFrameSeconds (juce::Component& editor)
{
    invalidateAll (editor);
    return secondsOf ([&] { paintFrame (editor); });
}

// Every picture decoded and kept, as the store keeps them, so each takes fresh memory.
double decodingSeconds (const juce::StringArray& names)
{
    std::vector<juce::Image> decoded;
    return secondsOf ([&]
    {
        for (const auto& name : names)
            if (const auto* entry = PictureCatalogue::find (name))
                decoded.push_back (juce::ImageFileFormat::loadFrom (entry->data, (size_t) entry->dataSize));
    });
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
    double measured = 0.0, construction = 0.0, floor = 0.0, frames = 0.0, empty = 0.0, worst = 0.0;
    int decoded = 0;
    {
        // What the first editor of a process pays once, whatever it shows: the desktop, the
        // display connection, the font list.
        BenchProcessor warmUp;
        paintFrame (*std::make_unique<TavrinAudioProcessorEditor> (*warmUp.processor));
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        // Cold: the processor is the store's only holder, so it starts with nothing decoded.
        auto bench = std::make_unique<BenchProcessor>();
        if (! cold)
            paintFrame (*std::make_unique<TavrinAudioProcessorEditor> (*bench->processor));
        const auto decodedBefore = juce::SharedResourcePointer<DecodedPictures>()->getDecodedNames();
        state.ResumeTiming();

        std::unique_ptr<TavrinAudioProcessorEditor> editor;
        const double built = secondsOf ([&] { editor = std::make_unique<TavrinAudioProcessorEditor> (*bench->processor); });
        const double painted = secondsOf ([&] { paintFrame (*editor); });

        state.PauseTiming();
        measured += built + painted;
        construction += built;
        worst = juce::jmax (worst, built + painted);

        // The pictures this opening decoded: the processor decodes a few when it is made.
        auto openingDecoded = juce::SharedResourcePointer<DecodedPictures>()->getDecodedNames();
        for (const auto& name : decodedBefore)
            openingDecoded.removeString (name);
        decoded = openingDecoded.size();
        const double frame = fullFrameSeconds (*editor);
        frames += frame;
        floor += frame + (cold ? decodingSeconds (openingDecoded) : 0.0);
        editor.reset();
        empty += secondsOf ([&] { paintFrame (*std::make_unique<EmptyEditor> (*bench->processor, 1000, 882)); });
        bench.reset();
        state.ResumeTiming();
    }
    const auto n = (double) state.iterations();
    state.counters["ms_mean"] = measured / n * 1000.0;
    state.counters["ms_worst"] = worst * 1000.0;
    state.counters["construction_ms"] = construction / n * 1000.0;
    state.counters["frame_ms"] = frames / n * 1000.0;
    state.counters["floor_ms"] = floor / n * 1000.0;
    state.counters[cold ? "x_floor" : "x_frame"] = floor > 0.0 ? measured / floor : 0.0;
    state.counters["empty_ms"] = empty / n * 1000.0;
    state.counters["decoded"] = decoded;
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
        const double seconds = wallSecondsOf ([&] { panel.collectEvents(); });
        measured += seconds;
        worst = juce::jmax (worst, seconds);

        state.PauseTiming();
        fillQueue();
        copyOnly += wallSecondsOf ([&] { benchmark::DoNotOptimize (engine.takeEvents()); });
        state.ResumeTiming();
    }
    const auto n = (double) state.iterations();
    state.counters["frame_share_mean"] = measured / n / frameSeconds;
    state.counters["frame_share_worst"] = worst / frameSeconds;
    state.counters["copy_us"] = copyOnly / n * 1.0e6;
    state.counters["x_copy"] = copyOnly > 0.0 ? measured / copyOnly : 0.0;
}
BENCHMARK (DrainParameterEvents)->Unit (benchmark::kMicrosecond);
