#include "engine/host/MidiClockSender.h"

namespace
{
constexpr double clocksPerQuarter = 24.0;
constexpr int maxSongPosition = 16383;

double nextSixteenthFrom (double quarterNotes) { return std::ceil (quarterNotes * 4.0) / 4.0; }

// The number of the last clock at or before a position. The small allowance keeps a grid point
// that a position reaches exactly from slipping to the next sample through rounding.
double clockIndexAt (double quarterNotes) { return std::floor (quarterNotes * clocksPerQuarter + 1.0e-9); }
}

MidiClockSender::MidiClockSender()
    : clockMessage (juce::MidiMessage::midiClock()),
      continueMessage (juce::MidiMessage::midiContinue()),
      stopMessage (juce::MidiMessage::midiStop())
{
}

void MidiClockSender::addSongPosition (double quarterNotes, juce::MidiBuffer& buffer)
{
    const auto sixteenths = std::ceil (quarterNotes * 4.0);
    const auto value = std::isfinite (sixteenths) ? (int) juce::jlimit (0.0, (double) maxSongPosition, sixteenths) : 0;
    buffer.addEvent (juce::MidiMessage::songPositionPointer (value), 0);
}

void MidiClockSender::stopWhereItStands (juce::MidiBuffer& buffer)
{
    if (wasRunning)
        buffer.addEvent (stopMessage, 0);
    transportFlags = continuePending;
    wasRunning = false;
}

void MidiClockSender::process (const juce::AudioPlayHead::CurrentPositionInfo& position, juce::MidiBuffer& buffer,
                               int numSamples, double sampleRate)
{
    // A tempo of 0 or below (or none at all) gives no clock period: the position is then taken
    // to stand still and no ticks are written, while stops, positions and Continue still follow
    // the transport.
    const bool hasTempo = position.bpm > 0.0 && std::isfinite (position.bpm) && sampleRate > 0.0;
    const double quartersPerSample = hasTempo ? position.bpm / 60.0 / sampleRate : 0.0;
    const double q = std::isfinite (position.ppqPosition) ? position.ppqPosition : 0.0;
    const double tolerance = sampleRate * toleranceSeconds * quartersPerSample;
    const bool jumped = q < lastPosition - tolerance || q > lastPosition + tolerance;

    if (! position.isPlaying && ! position.isRecording)
    {
        if (wasRunning || jumped)
        {
            buffer.addEvent (stopMessage, 0);
            addSongPosition (q, buffer);
        }
        lastPosition = q;
        transportFlags = continuePending;
        wasRunning = false;
        return;
    }

    if (! wasRunning)
        startAfterStop (q, jumped, buffer);
    else if (jumped)
        restartAfterJump (q, buffer);

    for (int i = 0; i < numSamples; ++i)
    {
        const double here = q + i * quartersPerSample;
        lastPosition = here;
        writeSample (position, q + (i - 1) * quartersPerSample, here, quartersPerSample, i, buffer);
    }
    wasRunning = true;
}

void MidiClockSender::startAfterStop (double quarterNotes, bool jumped, juce::MidiBuffer& buffer)
{
    nextSixteenth = nextSixteenthFrom (quarterNotes);
    if (jumped)
        addSongPosition (quarterNotes, buffer);
}

void MidiClockSender::restartAfterJump (double quarterNotes, juce::MidiBuffer& buffer)
{
    nextSixteenth = nextSixteenthFrom (quarterNotes);
    if (transportFlags == 0)
        buffer.addEvent (stopMessage, 0);
    addSongPosition (quarterNotes, buffer);
    transportFlags = continuePending;
}

// A sample stands for the positions after the previous sample's, up to and including its own.
void MidiClockSender::writeSample (const juce::AudioPlayHead::CurrentPositionInfo& position, double previous, double here,
                                   double quartersPerSample, int sample, juce::MidiBuffer& buffer)
{
    if (here >= nextSixteenth)
    {
        if ((transportFlags & continuePending) != 0)
        {
            buffer.addEvent (continueMessage, sample);
            transportFlags &= (juce::uint8) ~continuePending;
        }

        const bool looping = position.isLooping && position.ppqLoopStart != position.ppqLoopEnd;
        if (looping && quartersPerSample > 0.0 && (transportFlags & loopEndStopWritten) == 0)
        {
            const double samplesToLoopEnd = std::floor (std::abs (position.ppqLoopEnd - here) / quartersPerSample + 0.5);
            const double samplesPerClock = 1.0 / (clocksPerQuarter * quartersPerSample);
            if (samplesToLoopEnd <= samplesPerClock)
            {
                buffer.addEvent (stopMessage, sample);
                transportFlags |= loopEndStopWritten;
            }
        }
    }

    // A tick is due in this sample when a grid point k / 24 lies in (previous, here].
    if (ticksEnabled && quartersPerSample > 0.0 && clockIndexAt (here) > clockIndexAt (previous))
        buffer.addEvent (clockMessage, sample);
}
