#pragma once

#include "engine/MidiBytes.h"

// When the instrument sent what arrives from it: the plug-in weighs a report of the instrument's
// (a choice, a turned knob, a dump) against what of its own landed there after the report was
// made. A message takes its time on a DIN wire. One that goes with the message before it and
// followed it back to back was made when that one began: a Program Change after its Bank Select
// (one choice, which the plug-in takes or leaves whole), a dump queued behind another dump, the
// pieces of one dump.
//
// The MIDI input thread's only.
class InstrumentSendTimes
{
public:
    // Arrivals this close to back to back on the wire are taken as one after the other.
    static constexpr double backToBackMs = 1.0;

    // The message whose last byte arrived at arrivalMs: made no later than this.
    double sentSince (const juce::uint8* data, int size, double arrivalMs) noexcept
    {
        const auto kind = kindOf (data, size);
        const auto startMs = arrivalMs - 1000.0 * size / MidiBytes::dinBytesPerSecond;
        const bool goesWithTheOneBefore = (kind == Kind::programChange && lastKind == Kind::bankSelect)
                                          || (kind == Kind::systemExclusive && lastKind == Kind::systemExclusive);
        const auto sinceMs = goesWithTheOneBefore && startMs <= lastArrivalMs + backToBackMs ? juce::jmin (startMs, lastSinceMs) : startMs;
        lastKind = kind;
        lastArrivalMs = arrivalMs;
        lastSinceMs = sinceMs;
        return sinceMs;
    }

private:
    enum class Kind { bankSelect, programChange, systemExclusive, other };

    // A piece of a system-exclusive message that does not begin it (data bytes, or a lone F7)
    // goes with it.
    static Kind kindOf (const juce::uint8* data, int size) noexcept
    {
        if (size <= 0)
            return Kind::other;
        if (data[0] == 0xf0 || data[0] == 0xf7 || data[0] < 0x80)
            return Kind::systemExclusive;
        if ((data[0] & 0xf0) == 0xc0)
            return Kind::programChange;
        return (data[0] & 0xf0) == 0xb0 && size >= 2 && data[1] == 32 ? Kind::bankSelect : Kind::other;
    }

    Kind lastKind = Kind::other;
    double lastArrivalMs = -1.0e300, lastSinceMs = -1.0e300;
};
