#include "controls/PlayerMidi.h"
#include "engine/MidiCntrState.h"

namespace
{
constexpr int highestNote = 127;
constexpr int modulationController = 1;
constexpr juce::uint32 toHostQueueAgeMs = 500;

// Adds a message to the to-host queue stamped with the millisecond counter and drops what has
// waited longer than the host would still want it.
void queueForHost (MidiCntrState& state, const juce::MidiMessage& message)
{
    const auto now = juce::Time::getMillisecondCounter();
    const juce::ScopedLock sl (state.lock);

    juce::MidiBuffer kept;
    for (const auto event : state.toHostQueue)
        if (now - (juce::uint32) event.samplePosition <= toHostQueueAgeMs)
            kept.addEvent (event.getMessage(), event.samplePosition);
    kept.addEvent (message, (int) now);
    state.toHostQueue.swapWith (kept);
}

int statusChannel (int channel) { return juce::jlimit (1, 16, channel); }
}

namespace PlayerMidi
{
void noteOn (MidiCntrState& state, int channel, int note, int velocity)
{
    if (note <= highestNote)
        state.ports->sendNoteOn (channel, note, velocity);
}

void noteOff (MidiCntrState& state, int channel, int note)
{
    if (note <= highestNote)
        state.ports->sendNoteOff (channel, note);
}

void pitchBend (MidiCntrState& state, int channel, int value14)
{
    queueForHost (state, juce::MidiMessage::pitchWheel (statusChannel (channel), value14 & 0x3fff));
    state.ports->sendPitchBend (channel, value14);
}

void modulation (MidiCntrState& state, int value)
{
    const int hostChannel = state.hostMidiChannel.load();
    if (hostChannel >= 1 && hostChannel <= 16)
        queueForHost (state, juce::MidiMessage::controllerEvent (hostChannel, modulationController, value));
    state.ports->sendController (state.midiChannel.load(), modulationController, value);
}
}
