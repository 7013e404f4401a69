#pragma once

#include "engine/MidiBytes.h"

// When the instrument sent what arrives from it: the plug-in weighs a report of the instrument's
// (a choice, a turned knob, a dump) against what of its own landed there after the report was
// made. A message takes its time on a DIN wire; one whose bytes followed the message before it
// back to back may have waited behind it in the instrument's output, made as early as when that
// run of messages began: it tells of the instrument as it was then (a Program Change after a
// Bank Select, a dump behind another).
//
// The MIDI input thread's only.
class InstrumentSendTimes
{
public:
    // Arrivals this close to back to back on the wire are taken as one run.
    static constexpr double backToBackMs = 1.0;

    // The message of `size` bytes whose last byte arrived at arrivalMs: made no later than this.
    double sentSince (double arrivalMs, int size) noexcept
    {
        const auto startMs = arrivalMs - 1000.0 * size / MidiBytes::dinBytesPerSecond;
        if (startMs > lastArrivalMs + backToBackMs)
            runStartMs = startMs;
        lastArrivalMs = arrivalMs;
        return runStartMs;
    }

private:
    double lastArrivalMs = -1.0e300, runStartMs = -1.0e300;
};
