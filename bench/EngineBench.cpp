// Engine start-up and the bank store, each against the plain file access of the same bytes in
// the same run: "bound_us" is the plain read or write, "x_bound" how many times longer the
// measured operation takes.
#include "engine/MidiCntrState.h"
#include "model/AppDataFiles.h"
#include "model/BankLibraryImage.h"
#include "tests/common/TemporarySettingsFolder.h"
#include <benchmark/benchmark.h>

namespace
{
// No MIDI devices at all, so the figures hold the engine's own work only.
class NoMidiDevices : public MidiDeviceBackend
{
public:
    juce::Array<juce::MidiDeviceInfo> getAvailableDevices (bool) override { return {}; }
    std::unique_ptr<MidiInputDevice> openInput (const juce::String&, juce::MidiInputCallback*) override { return {}; }
    std::unique_ptr<MidiOutputDevice> openOutput (const juce::String&) override { return {}; }
};

struct BenchFolder
{
    TemporarySettingsFolder folder;
    NoMidiDevices devices;
    ScopedMidiDeviceBackend backend { devices };
};

double microsecondsOf (const std::function<void()>& operation)
{
    const auto start = juce::Time::getHighResolutionTicks();
    operation();
    return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1.0e6;
}

void report (benchmark::State& state, double measuredUs, double boundUs)
{
    const auto n = (double) state.iterations();
    state.counters["bound_us"] = boundUs / n;
    state.counters["x_bound"] = boundUs > 0.0 ? measuredUs / boundUs : 0.0;
    state.SetBytesProcessed ((int64_t) state.iterations() * BankLibraryImage::imageSize);
}

void constructEngine (benchmark::State& state, bool withBankStore)
{
    BenchFolder bench;
    MidiCntrState().saveBankLibrary();  // the store and the settings exist from here on
    const auto store = getBankLibraryFile();

    double measuredUs = 0.0, boundUs = 0.0;
    for (auto _ : state)
    {
        if (! withBankStore)
            store.deleteFile();

        std::unique_ptr<MidiCntrState> engine;
        const auto us = microsecondsOf ([&] { engine = std::make_unique<MidiCntrState>(); });
        state.SetIterationTime (us * 1.0e-6);
        measuredUs += us;
        engine.reset();

        juce::MemoryBlock bytes;
        boundUs += microsecondsOf ([&] { store.loadFileAsData (bytes); });
        benchmark::DoNotOptimize (bytes.getData());
    }
    report (state, measuredUs, boundUs);
}

void BM_EngineConstructionWithoutBankStore (benchmark::State& state) { constructEngine (state, false); }
void BM_EngineConstructionWithBankStore (benchmark::State& state)    { constructEngine (state, true); }

void BM_WriteBankStore (benchmark::State& state)
{
    BenchFolder bench;
    MidiCntrState engine;
    const auto image = engine.buildBankLibraryImage();
    const auto plainFile = bench.folder.file ("plain.dat");

    double measuredUs = 0.0, boundUs = 0.0;
    juce::uint8 name = 0;
    for (auto _ : state)
    {
        // A save writes only when a slot changed: change one each time.
        {
            const EngineLock::ScopedLockType sl (engine.lock);
            engine.banks[0].setProgramName (0, juce::String::charToString ((juce::juce_wchar) ('A' + name++ % 26)));
        }
        const auto us = microsecondsOf ([&] { engine.saveBankLibrary(); });
        state.SetIterationTime (us * 1.0e-6);
        measuredUs += us;
        boundUs += microsecondsOf ([&] { plainFile.replaceWithData (image.getData(), image.getSize()); });
    }
    report (state, measuredUs, boundUs);
}
}

BENCHMARK (BM_EngineConstructionWithoutBankStore)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EngineConstructionWithBankStore)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_WriteBankStore)->UseManualTime()->Unit (benchmark::kMillisecond);
