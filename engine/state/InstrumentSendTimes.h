#pragma once

#include "engine/MidiBytes.h"

// When the instrument sent what arrives from it: the plug-in weighs a report of the instrument's
// (a choice, a turned knob, a dump) against what of its own landed there after the report was
// made. A short message is dated by its arrival, as a link faster than DIN brings it at once; a
// system-exclusive message, long on any link, by when its first byte left on a DIN wire. One that
// goes with the message before it and followed it back to back was made when that one was: a
// Program Change after its Bank Select (one choice, which the plug-in takes or leaves whole), a
// dump queued behind another dump, the pieces of one dump.
//
// A message may have come over a DIN wire, and may have waited in the instrument's output
// behind the ones before it: one that arrives in a run of back-to-back arrivals (a choice behind
// notes, a dump behind notes, a choice behind a dump, the four messages of one NRPN) was made no
// sooner than the first of the run would have begun to leave on a DIN wire (earliestMs). Where
// something of the plug-in's landed between the two datings, the plug-in cannot tell which the
// instrument took last (see InstrumentReports).
//
// The MIDI input thread's only.
class InstrumentSendTimes
{
public:
    // Arrivals this close to back to back on the wire are taken as one after the other.
    static constexpr double backToBackMs = 1.0;

    struct Dating
    {
        double sinceMs = 0.0;     // made no later than this
        double earliestMs = 0.0;  // made no sooner than this
    };

    // The message whose last byte arrived at arrivalMs.
    Dating sentSince (const juce::uint8* data, int size, double arrivalMs) noexcept
    {
        const auto kind = kindOf (data, size);
        const auto startMs = arrivalMs - 1000.0 * size / MidiBytes::dinBytesPerSecond;
        const bool backToBack = startMs <= lastArrivalMs + backToBackMs;
        const bool goesWithTheOneBefore = (kind == Kind::programChange && lastKind == Kind::bankSelect)
                                          || (kind == Kind::systemExclusive && lastKind == Kind::systemExclusive);
        const auto ownMs = kind == Kind::systemExclusive ? startMs : arrivalMs;
        Dating dating;
        dating.sinceMs = goesWithTheOneBefore && backToBack ? juce::jmin (ownMs, lastSinceMs) : ownMs;
        runStartMs = backToBack ? runStartMs : startMs;
        dating.earliestMs = juce::jmin (dating.sinceMs, runStartMs);
        lastKind = kind;
        lastArrivalMs = arrivalMs;
        lastSinceMs = dating.sinceMs;
        return dating;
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
    // The run of back-to-back arrivals the last message ended: when its first began to leave.
    double runStartMs = -1.0e300;
};
