/*
 * Judges whether a simulated instrument is left quiet, by replaying its received messages into a
 * fresh PerformanceState on each call rather than keeping one between calls. One check waits for
 * rest up to a deadline, one compares sounding notes with the host's own state, and one looks at
 * messages as the audio side handed them over. Failures go to the shared Verdict; the host's side
 * is only read.
 */
#include "tests/timeline/RestRule.h"

namespace randomSession
{
void RestRule::expectAtRest (const SimulatedInstrument& instrument, int i, bool clockToo, const std::string& why, int waitMs, int msPerMessage)
{
    static const std::string check = "rule 3 (at rest): the instrument is not at rest where the way to it ended";
    // Once this check has failed, later calls no longer wait out waitMs, but the state is still
    // read at least once.
    if (verdict.failedBefore (check))
        waitMs = 0;
    const auto startMs = nowMs();
    const auto arrivedBefore = instrument.getReceived().size();
    // Computed anew on each turn, since arrivals push the deadline back: with waitMs 1000,
    // msPerMessage 20 and 5 messages since the start, it lies 1100 ms after startMs.
    const auto endMs = [&] { return startMs + waitMs + msPerMessage * (double) (instrument.getReceived().size() - arrivedBefore); };
    auto trouble = restTrouble (instrument, clockToo);
    for (; ! trouble.empty() && nowMs() < endMs(); trouble = restTrouble (instrument, clockToo))
        juce::Thread::sleep (2);
    verdict.expect (trouble.empty(), check + ": " + portName (i) + " (" + why + "):" + trouble);
}

std::string RestRule::restTrouble (const SimulatedInstrument& instrument, bool clockToo) const
{
    std::string trouble;
    const auto state = stateOf (instrument);
    // A sounding key is channel * 128 + note, so 188 is printed as 1/60.
    for (auto key : state.sounding())
        trouble += " note " + std::to_string (key / 128) + "/" + std::to_string (key % 128) + " sounds;";
    for (auto channel : HostPlaying::channelsUsed)
        if (const auto& c = state.channel (channel); ! c.atRest())
            trouble += " channel " + std::to_string (channel) + ": " + c.restText() + ";";
    if (clockToo && clockRuns (instrument))
        trouble += " the clock runs;";
    return trouble;
}

void RestRule::expectOnlyHeldNotes (const SimulatedInstrument& instrument, int i)
{
    const auto hostSounding = host.state().sounding();
    const auto instrumentState = stateOf (instrument);
    for (int channel = 1; channel <= 16; ++channel)
    {
        const auto& held = instrumentState.channel (channel);
        const auto& pedals = host.state().channel (channel).controllers;
        // A key passes only if the host may still have it sounding and either holds it now or has
        // the matching pedal down.
        const auto expectHeld = [&] (const std::set<int>& keys, bool hostPedalDown)
        {
            for (auto key : keys)
                verdict.expect (host.mayStillSound (channel * 128 + key) && (hostSounding.count (channel * 128 + key) != 0 || hostPedalDown),
                                "rule 3 (at rest): a note sounds that the host does not hold there: on " + portName (i) + ", channel " + std::to_string (channel)
                                    + " key " + std::to_string (key));
        };
        // Keys held down get no pedal excuse. For the other two sets 64 is the first value that
        // counts as down: at 63 the host must hold the note itself.
        expectHeld (held.keys, false);
        expectHeld (held.sustained, pedals[PerformanceState::sustain] >= 64);
        expectHeld (held.sostenutoHeld, pedals[PerformanceState::sostenuto] >= 64);
    }
}

void RestRule::expectNothingPlays (const std::vector<HandOverLog::HandedOver>& handed, bool offline, bool bypassed)
{
    for (const auto& h : handed)
    {
        const auto& m = h.message;
        // JUCE's isNoteOn is false for a note-on of velocity 0, which ends a note, so such a
        // message needs no matching host note.
        if (m.isNoteOn())
            verdict.expect (host.isReachableNote (noteOnId (m.getChannel(), m.getNoteNumber(), m.getVelocity())),
                            "rule 3 (at rest): a note-on was handed over that the host did not play through an open way since it last closed: " + m.getDescription().toStdString());
        if (offline)
            verdict.expect (! playsTheInstrument (m), "rule 3 (at rest): an offline-rendered block handed over what plays the instrument: " + m.getDescription().toStdString());
        if (bypassed)
            verdict.expect (! m.isMidiClock(), "rule 3 (at rest): a bypassed block handed over a tick");
    }
}

// Notes, pedals, wheels, expression, pressure and the clock: what the instrument cannot be
// recorded playing faster than real time.
bool RestRule::playsTheInstrument (const juce::MidiMessage& m)
{
    if (m.isNoteOn() || m.isChannelPressure() || m.isAftertouch() || m.isMidiClock() || m.isMidiStart() || m.isMidiContinue() || m.isSongPositionPointer())
        return true;
    // A centred wheel is part of putting the instrument to rest, so it must not count as playing.
    if (m.isPitchWheel())
        return m.getPitchWheelValue() != PerformanceState::bendCentre;
    // A listed controller counts only when moved off its rest value. Other controllers, note-offs
    // and Stop fall through to false.
    if (m.isController())
        for (auto c : PerformanceState::restControllers)
            if (m.getControllerNumber() == c)
                return m.getControllerValue() != PerformanceState::restValue (c);
    return false;
}

PerformanceState RestRule::stateOf (const SimulatedInstrument& instrument)
{
    PerformanceState state;
    for (auto& r : instrument.getReceived())
        state.apply (r.message);
    return state;
}

// Start and Continue set the instrument's clock running; Stop stops it.
bool RestRule::clockRuns (const SimulatedInstrument& instrument)
{
    // Ticks alone leave this false; the last transport message decides, so Start, Stop, Continue
    // ends as running.
    bool runs = false;
    for (auto& r : instrument.getReceived())
    {
        if (r.message.isMidiStart() || r.message.isMidiContinue())
            runs = true;
        else if (r.message.isMidiStop())
            runs = false;
    }
    return runs;
}
}
