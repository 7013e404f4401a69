// A test-only build of the VST2 module whose one MIDI output, "Hung output", hangs in its driver
// until the test host lets it go, for `tavrin_test_host --hung-output`. Loading it plugs in the
// device (the host chooses it as the output); nothing else differs from the shipped module.
//
// The device blocks as a driver does, inside a system call: every sendMessageNow writes 'e' to
// the host's signal pipe, reads one byte from the host's hold pipe (which blocks until the host
// writes or closes it), then writes 'r'. The two descriptors come in the environment variable
// TAVRIN_HUNG_OUTPUT_FDS as "HOLD SIGNAL".
#include "engine/ports/MidiDeviceBackend.h"
#include <unistd.h>

namespace
{
constexpr const char* deviceName = "Hung output";

class HungOutput final : public MidiOutputDevice
{
public:
    double sendMessageNow (const juce::MidiMessage&) override
    {
        const auto fds = juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("TAVRIN_HUNG_OUTPUT_FDS", {}), false);
        if (fds.size() != 2)
            return juce::Time::getMillisecondCounterHiRes();
        const int hold = fds[0].getIntValue(), signal = fds[1].getIntValue();
        char byte = 'e';
        [[maybe_unused]] auto entered = write (signal, &byte, 1);
        [[maybe_unused]] auto released = read (hold, &byte, 1);
        byte = 'r';
        [[maybe_unused]] auto returned = write (signal, &byte, 1);
        return juce::Time::getMillisecondCounterHiRes();
    }
};

class HungOutputBackend final : public MidiDeviceBackend
{
public:
    juce::Array<juce::MidiDeviceInfo> getAvailableDevices (bool isInput) override
    {
        if (isInput)
            return {};
        return { juce::MidiDeviceInfo (deviceName, deviceName) };
    }

    std::unique_ptr<MidiInputDevice> openInput (const juce::String&, juce::MidiInputCallback*) override { return {}; }
    std::unique_ptr<MidiOutputDevice> openOutput (const juce::String&) override { return std::make_unique<HungOutput>(); }
};

HungOutputBackend backend;
const ScopedMidiDeviceBackend plugged { backend };
}
