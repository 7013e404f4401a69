// Closing and cancelling while the instrument's output driver hangs (unplugged, a driver that
// blocks in sendMessageNow until it is let go): the sender's stop, the output port's close, the
// ports' close as the plug-in closes them, the engine's close during a bank send, and CANCEL of a
// bank send. Each operation is timed with the device hung, and its floor is the same operation
// against the same simulated device taking every message, timed alternately in the same run.
// Reported in milliseconds: the worst ("worst_ms", the goal is under 100) and the median of the
// hung runs, the floor's worst and median ("floor_worst_ms", "floor_median_ms").
#include "engine/MidiCntrState.h"
#include "engine/output/MidiOutputSender.h"
#include "tests/common/SimulatedInstrument.h"
#include "tests/common/TemporarySettingsFolder.h"
#include <benchmark/benchmark.h>
#include <algorithm>

namespace
{
constexpr int waitingNoteOffs = 100;  // still waiting in the output when it closes

double msOf (const std::function<void()>& operation)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    operation();
    return juce::Time::getMillisecondCounterHiRes() - start;
}

bool eventually (const std::function<bool()>& condition, int timeoutMs = 10000)
{
    for (auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs; juce::Time::getMillisecondCounterHiRes() < end;)
    {
        if (condition())
            return true;
        juce::Thread::sleep (1);
    }
    return condition();
}

// A simulated instrument whose driver is hung or not for one trial: hung, the trial begins once
// a write is caught in the driver; not hung, once that write has left.
struct Device
{
    bool prepare (bool hung, const std::function<void()>& sendOne, const std::function<bool()>& sent)
    {
        instrument.clearReceived();
        instrument.setOutputHung (hung);
        sendOne();
        return eventually ([&] { return hung ? instrument.getWritesBlocked() == 1 : sent(); });
    }

    // Lets the driver go and waits until no write is caught in it.
    bool letGo()
    {
        instrument.setOutputHung (false);
        return eventually ([this] { return instrument.getWritesBlocked() == 0; });
    }

    TemporarySettingsFolder folder;
    SimulatedInstrument instrument;
    ScopedMidiDeviceBackend backend { instrument };
};

struct Timings
{
    std::vector<double> hung, floor;

    void report (benchmark::State& state)
    {
        const auto median = [] (std::vector<double>& v) { std::sort (v.begin(), v.end()); return v[v.size() / 2]; };
        state.counters["median_ms"] = median (hung);
        state.counters["worst_ms"] = hung.back();
        state.counters["floor_median_ms"] = median (floor);
        state.counters["floor_worst_ms"] = floor.back();
    }
};

// One trial of the operation, with the device hung or not: `setUp` builds what the operation
// works on and catches a write in the driver, untimed; `tearDown` ends what is left, after the
// driver has been let go.
template <typename SetUp, typename Operation, typename TearDown>
void runTrials (benchmark::State& state, Device& device, SetUp&& setUp, Operation&& operation, TearDown&& tearDown)
{
    Timings timings;
    for (auto _ : state)
    {
        for (const bool hung : { true, false })
        {
            if (! setUp (hung))
            {
                state.SkipWithError ("the device never took the first message");
                device.letGo();
                tearDown();
                return;
            }
            const auto ms = msOf (operation);
            (hung ? timings.hung : timings.floor).push_back (ms);
            if (hung)
                state.SetIterationTime (ms * 1.0e-3);
            device.letGo();
            tearDown();
        }
    }
    timings.report (state);
}

juce::MidiMessage noteOn() { return juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100); }

//==============================================================================
void SenderStop (benchmark::State& state)
{
    Device device;
    std::unique_ptr<MidiOutputSender> sender;
    const auto send = [&] (const juce::MidiMessage& m)
    {
        MidiOutputSender::Handing handing;
        handing.dueMs = MidiOutputQueue::nowMs();
        sender->hand (m.getRawData(), m.getRawDataSize(), handing);
    };
    runTrials (state, device,
        [&] (bool hung)
        {
            sender = std::make_unique<MidiOutputSender>();
            sender->setOutput (device.instrument.openOutput (device.instrument.getAvailableDevices (false)[0].identifier));
            const bool ready = device.prepare (hung, [&] { send (noteOn()); }, [&] { return sender->waitUntilDelivered (0); });
            for (int i = 0; i < waitingNoteOffs; ++i)
                send (juce::MidiMessage::noteOff (1, i));
            return ready;
        },
        [&] { sender->stop(); },
        [&] { sender.reset(); });
}

//==============================================================================
enum class Closing { outputPort, allPorts };

// The output port closed, or every port with the engine as the plug-in closes.
void PortsClose (benchmark::State& state, Closing closing)
{
    Device device;
    device.folder.writePortChoice (SimulatedInstrument::defaultPortName, SimulatedInstrument::defaultPortName);
    std::unique_ptr<MidiCntrState> engine;
    runTrials (state, device,
        [&] (bool hung)
        {
            engine = std::make_unique<MidiCntrState>();
            const bool ready = device.prepare (hung, [&] { engine->sendControllerToDevice (1, 7, 1); },
                                               [&] { return engine->getOutput().waitUntilDelivered (0); });
            for (int i = 0; i < waitingNoteOffs; ++i)
                engine->sendNoteOffToDevice (1, i);
            return ready;
        },
        [&]
        {
            if (closing == Closing::outputPort)
                engine->selectOutputPort (0);
            else
                engine.reset();
        },
        [&] { engine.reset(); });
}

//==============================================================================
enum class Ending { cancel, engineClosed };

// A bank send under way, caught in the driver in the middle of a program dump.
void BankSendEnd (benchmark::State& state, Ending ending)
{
    Device device;
    device.folder.writePortChoice (SimulatedInstrument::defaultPortName, SimulatedInstrument::defaultPortName);
    std::unique_ptr<MidiCntrState> engine;
    const auto startSend = [&]
    {
        engine->bankTransmitter.setPacing (0.0, 1);
        engine->startTransfer (MidiCntrState::TRANSFER_TRANSMIT_BANK, 0);
    };
    runTrials (state, device,
        [&] (bool hung)
        {
            if (engine == nullptr)
                engine = std::make_unique<MidiCntrState>();
            return device.prepare (hung, startSend, [&] { return device.instrument.getReceived().size() > 0; });
        },
        [&]
        {
            if (ending == Ending::cancel)
                engine->endTransfer();
            else
                engine.reset();
        },
        [&]
        {
            if (engine == nullptr)
                return;
            engine->endTransfer();
            engine->getOutput().waitUntilDelivered (10000);  // what the trial left leaves before the next
        });
}
}

BENCHMARK (SenderStop)->Iterations (20)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (PortsClose, OutputPort, Closing::outputPort)->Iterations (20)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (PortsClose, AllPorts, Closing::allPorts)->Iterations (20)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BankSendEnd, Cancel, Ending::cancel)->Iterations (20)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BankSendEnd, EngineClosed, Ending::engineClosed)->Iterations (10)->UseManualTime()->Unit (benchmark::kMillisecond);
