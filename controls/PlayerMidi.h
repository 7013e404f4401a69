#pragma once

class MidiCntrState;

// What the on-screen players send to the instrument and the host: notes from the piano keys and
// the computer keyboard, pitch bend and modulation from the wheels. Every send goes out at once
// through the engine's port layer, which drops it while the output is closed or the channel lies
// above 16.
namespace PlayerMidi
{
void noteOn (MidiCntrState& state, int channel, int note, int velocity);
void noteOff (MidiCntrState& state, int channel, int note);

// Pitch bend goes to the to-host queue and to the instrument.
void pitchBend (MidiCntrState& state, int channel, int value14);

// Controller 1 goes to the instrument on its channel and, when the engine has a host channel,
// to the to-host queue.
void modulation (MidiCntrState& state, int value);
}
