// The instrument link, each figure against the MIDI wire that carries the same messages (DIN,
// 3125 bytes per second): "wire_fraction" is the engine's time over the wire time of what it
// handled (the goal for a program dump is below 0.001), and for a whole bank received from the
// simulated instrument at wire speed "wire_ratio" is the total over the wire time of the bytes
// the instrument paces, its 99 dumps of 1178 bytes: 99 x 1178 / 3125 s (the goal is within 1.05). BM_BankReceiveAtWireSpeed takes about 37 s and runs once; a smoke
// run skips it with --benchmark_filter=-BM_BankReceiveAtWireSpeed.
#include "engine/MidiCntrState.h"
#include "tests/common/SimulatedInstrument.h"
#include "tests/common/TemporarySettingsFolder.h"
#include <benchmark/benchmark.h>

namespace
{
constexpr int nrpnWireBytes = 12;  // four controllers of three bytes

/** An engine started in a temporary settings folder, wired to the simulated instrument. */
struct LinkedEngine
{
    LinkedEngine()
    {
        folder.writePortChoice (SimulatedInstrument::defaultPortName, SimulatedInstrument::defaultPortName);
        engine = std::make_unique<MidiCntrState>();
    }

    TemporarySettingsFolder folder;
    SimulatedInstrument instrument;
    ScopedMidiDeviceBackend backend { instrument };
    std::unique_ptr<MidiCntrState> engine;
};

juce::MidiMessage controller (int number, int value) { return juce::MidiMessage::controllerEvent (1, number, value); }

// Incoming NRPNs as the MIDI input delivers them, assembled, queued under the lock and drained
// by the processor's call, 64 at a time.
void BM_IncomingNrpnThroughput (benchmark::State& state)
{
    LinkedEngine link;
    auto& engine = *link.engine;
    const NrpnMap map;
    const auto nrpn = map.nrpnOfParameter (map.parameterOfNrpn (18));
    const juce::MidiMessage messages[] = { controller (99, nrpn >> 7), controller (98, nrpn & 0x7F),
                                           controller (6, 0), controller (38, 64) };
    int64_t count = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 64; ++i)
            for (auto& m : messages)
                engine.handleIncomingMidiMessage (nullptr, m);
        benchmark::DoNotOptimize (engine.takeIncomingNrpns());
        count += 64;
    }
    state.SetItemsProcessed (count);
    // Wire seconds handled, as a rate inverted: engine time per wire second.
    state.counters["wire_fraction"] = benchmark::Counter ((double) count * nrpnWireBytes / SimulatedInstrument::wireBytesPerSecond,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_IncomingNrpnThroughput);

// One program dump as the MIDI input delivers it: decoded, unpacked, stored in its bank slot
// and the edit buffer, event codes posted.
void BM_ProgramDumpWork (benchmark::State& state)
{
    LinkedEngine link;
    auto& engine = *link.engine;
    juce::Array<juce::uint8> record;
    for (int i = 0; i < 1024; ++i)
        record.add ((juce::uint8) (i * 7));
    const auto bytes = SimulatedInstrument::makeProgramDump (2, 5, record);
    const juce::MidiMessage dump (bytes.getRawDataPointer(), bytes.size());

    int64_t count = 0;
    for (auto _ : state)
    {
        engine.handleIncomingMidiMessage (nullptr, dump);
        ++count;
    }
    state.SetBytesProcessed (count * bytes.size());
    state.counters["wire_fraction"] = benchmark::Counter ((double) count * bytes.size() / SimulatedInstrument::wireBytesPerSecond,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_ProgramDumpWork);

// A whole bank received from the simulated instrument, which sends each dump at wire speed.
void BM_BankReceiveAtWireSpeed (benchmark::State& state)
{
    LinkedEngine link;
    link.instrument.setPacedAtWireRate (true);
    auto& engine = *link.engine;
    const double boundSeconds = ProgramFormat::programsPerBank * ProgramFormat::programDumpSize / SimulatedInstrument::wireBytesPerSecond;

    MidiCntrStateListener panel;
    engine.addListener (&panel);

    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        engine.startTransfer (MidiCntrState::TRANSFER_RECEIVE_BANK, 1);
        while (! engine.takeEvents().contains (EventCodes::EVENT_TRANSFER_DONE))
            juce::Thread::sleep (1);
        seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        engine.endTransfer();
        state.SetIterationTime (seconds);
    }
    engine.removeListener (&panel);
    state.counters["wire_ratio"] = seconds / boundSeconds;
    state.counters["bound_s"] = boundSeconds;
}
BENCHMARK (BM_BankReceiveAtWireSpeed)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);
}
