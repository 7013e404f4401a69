// The parameter panel's two big jobs, each as a share of a 60 Hz frame ("frame_pct", worst run
// and fastest run) and against its floor measured in the same run ("x_floor", fastest over
// floor's fastest):
// - a whole program replaced: every control of every section shown anew and the shown page
//   painted; the floor is painting the same page with nothing changed in it.
// - a relayout after a resize: the background rendered for the new size and the page painted;
//   the floor is rendering that background alone.
// The first paint of a panel, which decodes pictures and prepares fonts once, is left out.
#include "editor/EditorPanel.h"
#include "engine/host/TavrinAudioProcessor.h"
#include "tests/common/SinkMidiBackend.h"
#include "bench/CopyBound.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <limits>

namespace
{
constexpr double frameSeconds = 1.0 / 60.0;
constexpr int panelWidth = 1216, panelHeight = 710;

struct Timing
{
    double fastest = std::numeric_limits<double>::max(), worst = 0.0;

    template <typename Operation>
    void run (Operation&& operation)
    {
        const auto start = std::chrono::steady_clock::now();
        operation();
        const double seconds = secondsSince (start);
        fastest = std::min (fastest, seconds);
        worst = std::max (worst, seconds);
    }
};

template <typename Operation>
Timing timeRuns (int runs, Operation&& operation)
{
    Timing timing;
    for (int i = 0; i < runs; ++i)
        timing.run (operation);
    return timing;
}

void report (benchmark::State& state, const Timing& measured, const Timing& floor)
{
    state.counters["frame_pct_worst"] = measured.worst / frameSeconds * 100.0;
    state.counters["frame_pct_fastest"] = measured.fastest / frameSeconds * 100.0;
    state.counters["floor_frame_pct"] = floor.fastest / frameSeconds * 100.0;
    state.counters["x_floor"] = measured.fastest / floor.fastest;
}

struct PanelOnSink
{
    PanelOnSink()
    {
        panel.setBounds (0, 0, panelWidth, panelHeight);  // lays the panel out
        panel.refreshAll();
        paintPage();            // decodes pictures and fonts once, as the first paint of an editor does
    }

    void paintPage() { panel.paintEntireComponent (graphics, true); }

    SinkMidiSetting setting;
    TavrinAudioProcessor processor;
    EditorPanel panel { &processor };
    juce::Image picture { juce::Image::RGB, panelWidth, panelHeight, true };
    juce::Graphics graphics { picture };
};

// Two programs that differ in every byte a control shows, alternately in the edit buffer.
void loadProgram (MidiCntrState& engine, int variant)
{
    const EngineLock::ScopedLockType sl (engine.lock);
    for (int id = 0; id < 512; ++id)
    {
        const int maximum = engine.parameterTable.getMaximum (id);
        if (maximum > 0)
            engine.programBank.setEditBufferByte (id, (juce::uint8) (variant == 0 ? 0 : maximum));
    }
}
} // namespace

static void ProgramReplaced (benchmark::State& state)
{
    PanelOnSink rig;
    int variant = 0;
    Timing measured;
    for (auto _ : state)
    {
        loadProgram (rig.processor.midiState, variant ^= 1);
        measured.run ([&] {
            rig.panel.refreshAll();
            rig.paintPage();
        });
    }
    const auto floor = timeRuns (50, [&] { rig.paintPage(); });
    report (state, measured, floor);
}
BENCHMARK (ProgramReplaced)->Iterations (100);

static void RelayoutAfterResize (benchmark::State& state)
{
    PanelOnSink rig;
    int step = 0;
    Timing measured;
    for (auto _ : state)
    {
        const int width = panelWidth - 40 * (++step % 2);
        measured.run ([&] {
            rig.panel.setSize (width, panelHeight);
            rig.paintPage();
        });
    }
    auto& pictures = rig.processor.midiState.pictures;
    const auto floor = timeRuns (50, [&] { pictures.renderBackground (panelWidth - 40 * (++step % 2), panelHeight); });
    report (state, measured, floor);
}
BENCHMARK (RelayoutAfterResize)->Iterations (100);
