#pragma once

#include "engine/ports/MidiDeviceBackend.h"
#include "tests/common/TemporarySettingsFolder.h"

/** One open MIDI port pair that takes everything at once and never delivers, so the clock runs
    and host MIDI is passed on, and what is measured is the plug-in's own work up to the device,
    not a device driver's. */
class SinkMidiBackend : public MidiDeviceBackend
{
public:
    static constexpr const char* name = "Sink";

    juce::Array<juce::MidiDeviceInfo> getAvailableDevices (bool) override { return { juce::MidiDeviceInfo (name, name) }; }

    std::unique_ptr<MidiInputDevice> openInput (const juce::String&, juce::MidiInputCallback*) override
    {
        struct Input : MidiInputDevice { void start() override {} void stop() override {} };
        return std::make_unique<Input>();
    }

    std::unique_ptr<MidiOutputDevice> openOutput (const juce::String&) override
    {
        struct Output : MidiOutputDevice
        {
            double sendMessageNow (const juce::MidiMessage&) override { return juce::Time::getMillisecondCounterHiRes(); }
        };
        return std::make_unique<Output>();
    }
};

/** A temporary settings folder whose port choice is the sink for input and output, and the sink
    as the only MIDI devices, for as long as it lives: a processor made meanwhile opens the sink. */
struct SinkMidiSetting
{
    SinkMidiSetting() { folder.writePortChoice (SinkMidiBackend::name, SinkMidiBackend::name); }

    TemporarySettingsFolder folder;
    SinkMidiBackend sink;
    ScopedMidiDeviceBackend backend { sink };
};
