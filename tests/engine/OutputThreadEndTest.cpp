#include "engine/ports/MIDI_PORTS_Control.h"
#include "engine/way/WayToTheInstrument.h"
#include <gtest/gtest.h>

// A host may unload the plug-in's module as soon as the plug-in has closed. By then the output's
// thread must have ended: a thread still on its way out runs the module's code, and returns into
// code that is no longer there. (A thread caught in a hung device is left behind instead, and the
// module stays loaded for it: see OutputBackPressure.)
namespace
{
// How long the output's thread is held up on its way out, after it has told the sender that it
// has finished, as a busy machine may hold any thread anywhere.
constexpr int heldUpOnTheWayOutMs = 100;

// Lives as long as the thread that sends through the device: its destructor is the last of that
// thread's code, run as the thread ends.
class ThreadEndMark
{
public:
    explicit ThreadEndMark (std::atomic<bool>& endedFlag) : ended (endedFlag) {}

    ~ThreadEndMark()
    {
        juce::Thread::sleep (heldUpOnTheWayOutMs);
        ended = true;
    }

private:
    std::atomic<bool>& ended;
};

// One output, whose device marks the thread that sends through it.
class MarkingBackend : public MidiDeviceBackend
{
public:
    juce::Array<juce::MidiDeviceInfo> getAvailableDevices (bool isInput) override
    {
        if (isInput)
            return {};
        return { juce::MidiDeviceInfo ("Output", "Output") };
    }

    std::unique_ptr<MidiInputDevice> openInput (const juce::String&, juce::MidiInputCallback*) override { return {}; }
    std::unique_ptr<MidiOutputDevice> openOutput (const juce::String&) override { return std::make_unique<Device> (outputThreadEnded); }

    std::atomic<bool> outputThreadEnded { false };

private:
    class Device : public MidiOutputDevice
    {
    public:
        explicit Device (std::atomic<bool>& endedFlag) : ended (endedFlag) {}

        double sendMessageNow (const juce::MidiMessage&) override
        {
            thread_local ThreadEndMark mark (ended);
            return juce::Time::getMillisecondCounterHiRes();
        }

    private:
        std::atomic<bool>& ended;
    };
};

class IgnoredInput : public juce::MidiInputCallback
{
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override {}
};

struct NoPanelEvents : WayToTheInstrument::Listener
{
    void hostMessagePlayed (const juce::uint8*, int) override {}
    juce::uint8 editByteHeld (int) const override { return 0; }
};
}

TEST (OutputThreadEnd, ClosingThePlugInReturnsOnceTheOutputsThreadHasEnded)
{
    MarkingBackend marking;
    ScopedMidiDeviceBackend backend { marking };
    IgnoredInput input;
    NoPanelEvents events;
    EditStateLog log;
    const NrpnMap nrpnMap;
    auto way = std::make_unique<WayToTheInstrument> (log, nrpnMap, events);
    MIDI_PORTS_Control ports (input, [&way] (std::shared_ptr<MidiOutputDevice> device) { way->setOutput (std::move (device)); });
    ports.updateDeviceList (false);
    ports.openPort (false, 0);
    const juce::uint8 controller[] = { 0xb0, 7, 1 };
    way->takeMessage (controller, 3, 256);
    ASSERT_TRUE (way->getOutput().waitUntilDelivered (5000));

    way.reset();
    EXPECT_TRUE (marking.outputThreadEnded) << "the output's thread still ran the module's code when closing returned";
}
