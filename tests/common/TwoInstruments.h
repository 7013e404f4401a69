/*
 * Merges the device lists of two simulated instruments and routes each open request to the one
 * that owns the device. The "a:" or "b:" put before an identifier in the list is cut off again on
 * opening, so each instrument gets back the identifier it gave out.
 */
#pragma once

#include "tests/common/SimulatedInstrument.h"

// "Pro 2 A" and "Pro 2 B" as one system's devices.
class TwoInstruments : public MidiDeviceBackend
{
public:
    TwoInstruments()
    {
        a.setPortName ("Pro 2 A");
        b.setPortName ("Pro 2 B");
    }

    juce::Array<juce::MidiDeviceInfo> getAvailableDevices (bool isInput) override
    {
        juce::Array<juce::MidiDeviceInfo> all;
        for (auto* instrument : { &a, &b })
            for (const auto& info : instrument->getAvailableDevices (isInput))
                all.add (juce::MidiDeviceInfo (info.name, prefixOf (*instrument) + info.identifier));
        return all;
    }

    std::unique_ptr<MidiInputDevice> openInput (const juce::String& identifier, juce::MidiInputCallback* callback) override
    {
        return owner (identifier).openInput (identifier.fromFirstOccurrenceOf (":", false, false), callback);
    }

    std::unique_ptr<MidiOutputDevice> openOutput (const juce::String& identifier) override
    {
        return owner (identifier).openOutput (identifier.fromFirstOccurrenceOf (":", false, false));
    }

    SimulatedInstrument a, b;

private:
    juce::String prefixOf (const SimulatedInstrument& instrument) const { return &instrument == &a ? "a:" : "b:"; }
    // Whatever does not start with "a:" goes to b; an identifier with no colon reaches it as an
    // empty string.
    SimulatedInstrument& owner (const juce::String& identifier) { return identifier.startsWith ("a:") ? a : b; }
};
