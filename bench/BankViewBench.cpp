// The bank view's two list rebuilds, each as a fraction of a 60 Hz frame (16.7 ms): a bank of 99
// rows, and a category filter over the user banks; argument 1 paints the list as well, 0 only
// rebuilds its entries, which shows how the time divides. Worst and fastest runs are
// both reported, since the rebuild runs on the message thread while the user waits. The floor is
// a memcpy, in the same run, of the bytes the work must move: the list's entries (bank and slot
// per row) alone, or with painting the banks' records it reads and the pixels it writes.
#include "bench/CopyBound.h"
#include "engine/MidiCntrState.h"
#include "librarian/BankComp.h"
#include "tests/common/TemporarySettingsFolder.h"
#include <benchmark/benchmark.h>

namespace
{
constexpr double frameSeconds = 1.0 / 60.0;

class NoMidiDevices : public MidiDeviceBackend
{
public:
    juce::Array<juce::MidiDeviceInfo> getAvailableDevices (bool) override { return {}; }
    std::unique_ptr<MidiInputDevice> openInput (const juce::String&, juce::MidiInputCallback*) override { return {}; }
    std::unique_ptr<MidiOutputDevice> openOutput (const juce::String&) override { return {}; }
};

struct BankViewBench
{
    TemporarySettingsFolder folder;
    NoMidiDevices devices;
    ScopedMidiDeviceBackend backend { devices };
    MidiCntrState engine;
    BankComp view { engine };
    juce::Image listPicture;

    BankViewBench()
    {
        view.layout (54, 1190, 800);
        listPicture = juce::Image (juce::Image::ARGB, view.programList.getWidth(), view.programList.getHeight(), true,
                                   juce::SoftwareImageType());
    }

    void paintList()
    {
        juce::Graphics g (listPicture);
        view.programList.paintEntireComponent (g, true);
    }

    size_t listPictureBytes() const { return (size_t) listPicture.getWidth() * (size_t) listPicture.getHeight() * 4; }
};

template <typename Operation>
void measureAgainstFrame (benchmark::State& state, size_t floorBytes, Operation&& operation)
{
    double fastest = std::numeric_limits<double>::max(), worst = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        operation();
        const auto seconds = secondsSince (start);
        fastest = std::min (fastest, seconds);
        worst = std::max (worst, seconds);
    }
    const auto floor = fastestCopySeconds (floorBytes);
    state.counters["frame_fraction_fastest"] = fastest / frameSeconds;
    state.counters["frame_fraction_worst"] = worst / frameSeconds;
    state.counters["floor_fraction"] = floor / frameSeconds;
    state.counters["x_floor"] = fastest / floor;
}
}

static void BankViewRebuild99Rows (benchmark::State& state)
{
    BankViewBench bench;
    int bank = 0;
    const size_t bankBytes = (size_t) ProgramFormat::programsPerBank * ProgramFormat::recordSize;
    const size_t entryBytes = (size_t) ProgramFormat::programsPerBank * 2 * sizeof (int);
    measureAgainstFrame (state, state.range (0) != 0 ? bankBytes + bench.listPictureBytes() : entryBytes, [&] {
        bench.view.programList.setMode (HlvGrid::GRID_MODE_BANK, bank);
        if (state.range (0) != 0)
            bench.paintList();
        bank = (bank + 1) % SynthBankSet::numBanks;
    });
}
BENCHMARK (BankViewRebuild99Rows)->Arg (0)->Arg (1);

static void BankViewCategoryFilter (benchmark::State& state)
{
    BankViewBench bench;
    int category = 0;
    const size_t userBankBytes = (size_t) SynthBankSet::numUserBanks * ProgramFormat::programsPerBank * ProgramFormat::recordSize;
    const size_t entryBytes = (size_t) SynthBankSet::numUserBanks * ProgramFormat::programsPerBank * sizeof (int);
    measureAgainstFrame (state, state.range (0) != 0 ? userBankBytes + bench.listPictureBytes() : entryBytes, [&] {
        bench.view.programList.setMode (HlvGrid::GRID_MODE_CATEGORY, category);
        if (state.range (0) != 0)
            bench.paintList();
        category = (category + 1) % ProgramFormat::numCategories;
    });
}
BENCHMARK (BankViewCategoryFilter)->Arg (0)->Arg (1);
