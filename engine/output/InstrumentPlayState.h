#pragma once

#include "engine/MidiBytes.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <bitset>
#include <functional>

// Rule 3 (at rest): where the host's way to the instrument ends, changes or is switched off (the
// output port changed or closed, the plug-in closed, bypass, an offline render, the audio stopped,
// "THRU: Host -> MIDI Out Port" unticked), the instrument is left at rest: no note sounding, every
// controller moved back at rest, and a running clock stopped (the processor sends its Stop first).
// The way to the instrument marks the place (a rest mark, or the output's change), and the output
// puts the instrument at rest there, between two messages, from what it knows plays on it.
//
// This is what plays on the instrument at the other end of one output, as the messages that left
// through it put it: the notes that sound and, channel by channel, the controllers that shape
// them. And what rest means there, as MIDI's recommended practice for Reset All Controllers lists
// a channel at rest: pitch bend centred, modulation 0, expression full (127), the pedals up
// (sustain, portamento, sostenuto, soft), no channel pressure and no key pressure.
//
// Putting the instrument at rest sends only what the messages moved off rest: an instrument that
// never had its expression lowered gets no expression message.
class InstrumentPlayState
{
public:
    // A channel message or a clock's Start, Continue or Stop that left as it stands; anything else
    // changes nothing.
    void follow (const juce::uint8* data, int size) noexcept;

    // Puts the instrument at rest through send and forgets what it held: each sounding note its
    // note-off, each controller off rest back at rest, then All Notes Off on each channel where a
    // note sounded; and, with stopClock (the way to the instrument is gone: another output, the
    // plug-in closed), a Stop where the clock ran. Where only the host's playing ends (a rest
    // mark), the clock is the processor's to stop: it stops it as bypass or a render begins, and
    // keeps it running where it goes on (the host's thru unticked).
    void putAtRest (const std::function<void (const juce::MidiMessage&)>& send, bool stopClock);

private:
    struct Channel
    {
        std::bitset<128> notes;        // sounding, by key
        std::bitset<128> keyPressure;  // keys with pressure applied
        std::array<int, std::size (MidiBytes::pedalControllers)> pedals {};
        int modWheel = 0, expression = 127, pitchBend = 8192, pressure = 0;
    };

    static void followController (Channel& channel, int controller, int value) noexcept;
    static void restControls (Channel& channel, int midiChannel, const std::function<void (const juce::MidiMessage&)>& send);

    std::array<Channel, 16> channels {};
    bool clockRuns = false;
};
