#pragma once

#include "tests/timeline/HandOverLog.h"
#include "tests/timeline/HostPlaying.h"
#include "tests/timeline/SessionTypes.h"
#include "tests/timeline/Verdict.h"

namespace randomSession
{
// Rule 3 (at rest), from the rule: where the way to the instrument ends, changes or is switched
// off (output port changed or closed, plug-in closed, bypass, offline render, audio stopped or
// released, "THRU: Host -> MIDI Out Port" unticked), the instrument is left at rest: no note
// sounding, every controller the host moved back at rest (pedals 64-67 up, mod wheel 0, pitch
// bend centred, expression 127, no channel or key pressure: PerformanceState::Channel::atRest),
// and a running MIDI clock stopped. Where the way is open, no note sounds that the host does not
// hold there.
class RestRule
{
public:
    RestRule (Verdict& v, const HostPlaying& hostSide) : verdict (v), host (hostSide) {}

    // clockToo: the clock's way ended too (every way end but the THRU switch, which is the host's
    // MIDI's alone). waitMs: how long the condition may take to hold (nothing to wait behind).
    // msPerMessage: what each write of a slow output's driver takes; every message that arrives
    // meanwhile was in flight before the rest, which comes after it, and adds that much.
    void expectAtRest (const SimulatedInstrument& instrument, int i, bool clockToo, const std::string& why, int waitMs = 0, int msPerMessage = 0);
    // A note the instrument holds under a pedal may also be one the host released while its own
    // pedal is down: the host may have put that pedal down while the way was closed, so that the
    // instrument, at rest, takes the next pedal-down as the first.
    void expectOnlyHeldNotes (const SimulatedInstrument& instrument, int i);
    // What the audio side handed over while the way was closed (a bypass, an offline render: no
    // note, pedal, wheel, expression, pressure or clock) or for a note not played through an
    // open way since the way last closed: nothing plays the instrument.
    void expectNothingPlays (const std::vector<HandOverLog::HandedOver>& handed, bool offline, bool bypassed);

private:
    std::string restTrouble (const SimulatedInstrument& instrument, bool clockToo) const;
    static PerformanceState stateOf (const SimulatedInstrument& instrument);
    static bool clockRuns (const SimulatedInstrument& instrument);
    static bool playsTheInstrument (const juce::MidiMessage& m);

    Verdict& verdict;
    const HostPlaying& host;
};
}
