#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Turns the host's transport into MIDI clock for the instrument, one audio block at a time:
// timing clock (0xF8) at 24 per quarter note while the host plays, Song Position Pointer when
// the position jumps, Stop when the transport stops, jumps or is about to reach a loop end, and
// Continue on the next sixteenth after a start or a jump.
//
// Ticks sit on a grid anchored at song position 0 and are placed from the exact position of each
// sample, so a clock period that is no whole number of samples does not drift from the host's
// tempo. Audio thread only; nothing here allocates.
class MidiClockSender
{
public:
    MidiClockSender();

    void process (const juce::AudioPlayHead::CurrentPositionInfo& position, juce::MidiBuffer& buffer,
                  int numSamples, double sampleRate);

    // The way to the instrument ends without a block of the host's to say where: a running clock
    // stops where it stands; the next block that plays says its position if it moved.
    void stopWhereItStands (juce::MidiBuffer& buffer);

    // Song Position Pointer at sample 0, in sixteenths rounded up and kept within the 14 bits
    // of the message (a pre-roll position before the song start reads as 0).
    void addSongPosition (double quarterNotes, juce::MidiBuffer& buffer);

    // transportFlags
    static constexpr juce::uint8 loopEndStopWritten = 1, continuePending = 2;

    bool ticksEnabled = true;
    bool wasRunning = false;
    double lastPosition = -999.0;
    double toleranceSeconds = 0.001;
    double nextSixteenth = 0.0;
    // A host that plays from its very first block is a start: Continue follows on its next
    // sixteenth, as after any stop.
    juce::uint8 transportFlags = continuePending;

private:
    void startAfterStop (double quarterNotes, bool jumped, juce::MidiBuffer& buffer);
    void restartAfterJump (double quarterNotes, juce::MidiBuffer& buffer);
    void writeSample (const juce::AudioPlayHead::CurrentPositionInfo& position, double previous, double here,
                      double quartersPerSample, int sample, juce::MidiBuffer& buffer);

    juce::MidiMessage clockMessage, continueMessage, stopMessage;
};
