#include "HungOutputCheck.h"

#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

namespace
{
// The device hangs until the check lets it go, so a close that waited for it would not return
// at all; the budget only allows for a slow teardown on a busy machine (a sanitizer's build
// under load takes over a second).
constexpr int closeBudgetMs = 8000;
constexpr int signalTimeoutMs = 10000;

// What the hung device tells through its signal pipe: every call writes 'e' on entering and 'r'
// on returning, so a call still inside it is an 'e' without its 'r'. A thread that returns into
// code no longer mapped never writes its 'r'.
class DeviceCalls
{
public:
    explicit DeviceCalls (int signalFd) : fd (signalFd) {}

    // Reads the signals until one is inside the device or all have returned; false on timeout.
    bool waitUntilOneIsInside() { return waitUntil ([this] { return entered > returned; }); }
    bool waitUntilAllReturned() { return waitUntil ([this] { return entered > 0 && entered == returned; }); }

private:
    template <typename Condition>
    bool waitUntil (Condition&& holds)
    {
        const auto endMs = juce::Time::getMillisecondCounterHiRes() + signalTimeoutMs;
        while (! holds())
        {
            const auto remainingMs = (int) (endMs - juce::Time::getMillisecondCounterHiRes());
            pollfd readable { fd, POLLIN, 0 };
            char byte = 0;
            if (remainingMs <= 0 || poll (&readable, 1, remainingMs) != 1 || read (fd, &byte, 1) != 1)
                return false;
            ++(byte == 'e' ? entered : returned);
        }
        return true;
    }

    int fd, entered = 0, returned = 0;
};

bool isMapped (const juce::String& path)
{
    auto* handle = dlopen (path.toRawUTF8(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle != nullptr)
        dlclose (handle);
    return handle != nullptr;
}

// The plug-in's port choice, in its own file format: no input, the hung output.
void chooseTheHungOutput()
{
    const auto file = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                          .getChildFile ("RuzaVottings").getChildFile ("dod2plports.dat");
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("NONE\x0fHung output\x10NONE\x11" "0\x12");
}

// Host MIDI goes on to the instrument's output: one note makes the output's thread write.
void playOneNote (juce::AudioProcessor& plugin)
{
    plugin.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> audio (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), 512);
    audio.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    plugin.processBlock (audio, midi);
}
}

int checkHungOutput (const juce::String& path)
{
    CheckReport report;
    int hold[2], signal[2];
    if (pipe (hold) != 0 || pipe (signal) != 0)
        return 1;
    DeviceCalls calls (signal[0]);
    setenv ("TAVRIN_HUNG_OUTPUT_FDS", (juce::String (hold[0]) + " " + juce::String (signal[1])).toRawUTF8(), 1);
    chooseTheHungOutput();

    {
        juce::AudioPluginFormatManager formats;
        formats.addDefaultFormats();
        juce::String error;
        auto module = loadModule (formats, path, error);
        report.expect (module.instance != nullptr, "loads " + path + (error.isEmpty() ? juce::String() : ": " + error));
        if (module.instance == nullptr)
        {
            report.printSummary();
            return 1;
        }

        playOneNote (*module.instance);
        report.expect (calls.waitUntilOneIsInside(), "the output's thread is inside the device");

        const auto startMs = juce::Time::getMillisecondCounterHiRes();
        module.instance.reset();
        const auto closeMs = juce::Time::getMillisecondCounterHiRes() - startMs;
        report.expect (closeMs < closeBudgetMs, "closing returns while the device hangs (" + juce::String (closeMs, 1) + " ms)");
    }
    // The host has let go of the module: what keeps it mapped now is the plug-in's own doing.
    report.expect (isMapped (path), "the module stays loaded while its thread is in the device");

    close (hold[1]);  // the driver returns, into the module's code
    report.expect (calls.waitUntilAllReturned(), "every device call returned to its caller");
    report.printSummary();
    return report.allPassed() ? 0 : 1;
}
