/*
 * Reaches MIDI devices through JUCE behind the backend interface, and lets another backend take
 * its place for a while. Callers get the backend from current(), then list devices and open them
 * by identifier; an opened device is a thin wrapper that owns the JUCE device. The plugged backend
 * is one pointer for the whole process, guarded by a spin lock.
 */
#include "engine/ports/MidiDeviceBackend.h"

namespace
{
class JuceMidiInput final : public MidiInputDevice
{
public:
    explicit JuceMidiInput (std::unique_ptr<juce::MidiInput> d) : device (std::move (d)) {}
    void start() override { device->start(); }
    void stop() override { device->stop(); }

private:
    std::unique_ptr<juce::MidiInput> device;
};

class JuceMidiOutput final : public MidiOutputDevice
{
public:
    explicit JuceMidiOutput (std::unique_ptr<juce::MidiOutput> d) : device (std::move (d)) {}

    double sendMessageNow (const juce::MidiMessage& message) override
    {
        device->sendMessageNow (message);
        // Read after JUCE's send has returned, so the time is that of the finished call, not of
        // its start.
        return juce::Time::getMillisecondCounterHiRes();
    }

private:
    std::unique_ptr<juce::MidiOutput> device;
};

// On Linux JUCE reaches MIDI devices through the ALSA sequencer. Where its device node is missing
// (no sound hardware) there are no devices, and every attempt would only make ALSA print "open
// /dev/snd/seq failed", so none is made. Any other failure still reaches ALSA, which reports it.
bool systemMidiReachable()
{
#if JUCE_LINUX
    // Looked up on each call and not remembered, so a node that appears later is noticed.
    return juce::File ("/dev/snd/seq").exists();
#else
    return true;
#endif
}

class JuceMidiBackend final : public MidiDeviceBackend
{
public:
    juce::Array<juce::MidiDeviceInfo> getAvailableDevices (bool isInput) override
    {
        if (! systemMidiReachable())
            return {};
        return isInput ? juce::MidiInput::getAvailableDevices() : juce::MidiOutput::getAvailableDevices();
    }

    std::unique_ptr<MidiInputDevice> openInput (const juce::String& identifier, juce::MidiInputCallback* callback) override
    {
        if (! systemMidiReachable())
            return {};
        // A failed open gives a null pointer, never a wrapper around nothing, so the wrappers use
        // their device without a check.
        if (auto device = juce::MidiInput::openDevice (identifier, callback))
            return std::make_unique<JuceMidiInput> (std::move (device));
        return {};
    }

    std::unique_ptr<MidiOutputDevice> openOutput (const juce::String& identifier) override
    {
        if (! systemMidiReachable())
            return {};
        if (auto device = juce::MidiOutput::openDevice (identifier))
            return std::make_unique<JuceMidiOutput> (std::move (device));
        return {};
    }
};

// Guards the pointer only, not the backend behind it: a reference from current() is used after the
// lock is released, so a plugged backend must outlive its users.
juce::SpinLock backendLock;
MidiDeviceBackend* pluggedBackend = nullptr;
}

MidiDeviceBackend& MidiDeviceBackend::current()
{
    static JuceMidiBackend systemDevices;
    const juce::SpinLock::ScopedLockType sl (backendLock);
    return pluggedBackend != nullptr ? *pluggedBackend : systemDevices;
}

ScopedMidiDeviceBackend::ScopedMidiDeviceBackend (MidiDeviceBackend& backend)
{
    const juce::SpinLock::ScopedLockType sl (backendLock);
    // Remembered so that scopes can nest: with A plugged in and then B, the end of B brings A
    // back. They must end in the reverse order of their creation.
    previous = pluggedBackend;
    pluggedBackend = &backend;
}

ScopedMidiDeviceBackend::~ScopedMidiDeviceBackend()
{
    const juce::SpinLock::ScopedLockType sl (backendLock);
    pluggedBackend = previous;
}
