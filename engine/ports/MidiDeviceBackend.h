#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <memory>

// An open MIDI input: delivers to the callback it was opened with while started. stop() returns
// only once no delivery is in progress.
class MidiInputDevice
{
public:
    virtual ~MidiInputDevice() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

// An open MIDI output. Timing is the caller's (MidiOutputSender): the device sends at once, and
// tells when the message was written out, on juce::Time::getMillisecondCounterHiRes.
class MidiOutputDevice
{
public:
    virtual ~MidiOutputDevice() = default;
    virtual double sendMessageNow (const juce::MidiMessage& message) = 0;
};

// Where MIDI devices come from: the system's devices through JUCE, or a test's simulated pair.
class MidiDeviceBackend
{
public:
    virtual ~MidiDeviceBackend() = default;

    virtual juce::Array<juce::MidiDeviceInfo> getAvailableDevices (bool isInput) = 0;
    virtual std::unique_ptr<MidiInputDevice> openInput (const juce::String& identifier, juce::MidiInputCallback* callback) = 0;
    virtual std::unique_ptr<MidiOutputDevice> openOutput (const juce::String& identifier) = 0;

    // The backend the port layer uses: the system's, unless a test has plugged its own in.
    static MidiDeviceBackend& current();
};

// Plugs a backend in while it exists (for tests; the engine picks the backend up when it opens
// its ports, so create this before the engine).
class ScopedMidiDeviceBackend
{
public:
    explicit ScopedMidiDeviceBackend (MidiDeviceBackend& backend);
    ~ScopedMidiDeviceBackend();

private:
    MidiDeviceBackend* previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedMidiDeviceBackend)
};
