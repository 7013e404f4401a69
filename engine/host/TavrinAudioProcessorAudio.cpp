#include "engine/host/TavrinAudioProcessor.h"

namespace
{
// Sample rates with latency settings of their own; every other rate uses index 0.
constexpr int indexedRates[] = { 44100, 48000, 88200, 96000, 176400, 192000 };

int sampleRateIndexOf (int rate)
{
    for (int i = 1; i < (int) std::size (indexedRates); ++i)
        if (indexedRates[i] == rate)
            return i;
    return 0;
}

bool isRolling (const juce::AudioPlayHead::CurrentPositionInfo& position) { return position.isPlaying || position.isRecording; }
}

juce::AudioPlayHead::CurrentPositionInfo TavrinAudioProcessor::defaultPosition()
{
    juce::AudioPlayHead::CurrentPositionInfo position;
    position.resetToDefault();  // 120 bpm, 4/4, position 0, stopped, not looping
    return position;
}

void TavrinAudioProcessor::updateSampleRate (int rate)
{
    midiState.sampleRate = rate;
    midiState.sampleRateIndex = sampleRateIndexOf (rate);
}

void TavrinAudioProcessor::prepareToPlay (double sampleRate, int)
{
    updateSampleRate ((int) sampleRate);
    if (getLatencySamples() != 0)
        setLatencySamples (0);
    followClockOptionAndClearHostQueue();
    midiState.startHostTimelineAfresh();
    midiState.getOutput().audioStarting();
}

// What the host sets from now on follows the render's timing (it takes no time), though the
// render's first block, which stops the way to the instrument, comes later.
void TavrinAudioProcessor::setNonRealtime (bool isNonRealtime) noexcept
{
    juce::AudioProcessor::setNonRealtime (isNonRealtime);
    midiState.hostRenders (isNonRealtime);
}

// The host stops its audio (a device switched off, an audio engine restarting): as when it
// bypasses the plug-in, the instrument is left at rest and a running clock stops.
void TavrinAudioProcessor::releaseResources()
{
    followClockOptionAndClearHostQueue();
    endPlaying (0, false);
    midiState.getOutput().audioStopped();
}

// The clock option reaches the ticks only here, when the host (re)prepares the processor; the
// audio thread reads it at its next block.
void TavrinAudioProcessor::followClockOptionAndClearHostQueue()
{
    clockTicksOption = midiState.clockEnabled.load();
    midiState.clearHostQueue();
}

// Audio passes through; host MIDI goes to the engine, whose to-host queue fills the block's MIDI
// in its place. Everything the block sends to the instrument (clock, host MIDI and the host's
// program selections) lies on the way's timeline for the block. The clock of a block is made
// from the position the host gives for that block, so that a tick leaves with the notes at the
// same song position. A transport start puts the block at the latency set, exactly.
void TavrinAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int numSamples = buffer.getNumSamples();
    const int rate = (int) getSampleRate();
    if (midiState.sampleRate != (double) rate)
        updateSampleRate (rate);

    AudioThreads::noteHostCall();
    bypassed = false;
    const bool offline = isNonRealtime();
    if (offline && ! renderingOffline)
        startRendering (numSamples);
    renderingOffline = offline;
    const bool wasRolling = isRolling (playPosition);
    readPlayPosition();
    if (! offline)
        runClock (numSamples);
    midiState.playBlock (blockOf (numSamples, offline, isRolling (playPosition) && ! wasRolling), midi, clockBuffer);
    clockBuffer.clear();

    clearOutputOnlyChannels (buffer);
}

// Where the host's playing stops reaching the instrument, the instrument is left at rest: the
// first bypassed block ends the notes, lifts the pedals, centres the wheels, and a running clock
// stops as when the host stops (rule 3). When the bypass ends the clock starts again as after any
// stop (Song Position, then Continue). A bypassed block of an offline render takes no time, as
// the render's other blocks take none.
void TavrinAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    AudioThreads::noteHostCall();
    const bool offline = isNonRealtime();
    const bool bypassStarts = ! std::exchange (bypassed, true);
    if (offline && ! renderingOffline)
        startRendering (buffer.getNumSamples());
    else if (bypassStarts && ! offline)
        endPlaying (buffer.getNumSamples(), true);
    renderingOffline = offline;
    clearOutputOnlyChannels (buffer);
}

// The host's playing stops reaching the instrument, in a block of the host's or outside any
// (where the play head may not be read): the clock's stop, then the rest.
void TavrinAudioProcessor::endPlaying (int numSamples, bool inHostBlock)
{
    if (inHostBlock)
        readPlayPosition();
    playPosition.isPlaying = playPosition.isRecording = false;
    runClock (numSamples);
    midiState.playClock (blockOf (numSamples, false, false), clockBuffer);
    clockBuffer.clear();
    midiState.endHostWay();
}

// An offline render ends the host's way to the instrument as it starts. The block that says so
// takes no time, as the render's blocks take none: a running clock's Stop is due as it is handed
// over, and where the render leaves the song is told when real-time playing resumes.
void TavrinAudioProcessor::startRendering (int numSamples)
{
    clockBuffer.clear();
    clockSender.stopWhereItStands (clockBuffer);
    if (! midiState.ports->outputOpen)
        clockBuffer.clear();
    midiState.playClock (blockOf (numSamples, true, false), clockBuffer);
    clockBuffer.clear();
    midiState.endHostWay();
}

Change::Block TavrinAudioProcessor::blockOf (int numSamples, bool offline, bool transportStarts) const
{
    Change::Block block {};
    block.takenMs = midiState.nowMs();
    block.sampleRate = midiState.sampleRate;
    block.numSamples = numSamples;
    block.latencyMs = midiState.getLatencyMs (midiState.sampleRateIndex);
    block.channel = juce::jlimit (1, 16, midiState.midiChannel.load());
    block.offline = offline;
    block.transportStarts = transportStarts;
    return block;
}

void TavrinAudioProcessor::clearOutputOnlyChannels (juce::AudioBuffer<float>& buffer)
{
    for (int channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

// The block's clock, in clockBuffer for the engine to play among the host's events. While the
// host renders offline the clock stands still, as while the output is closed; when real-time
// playing resumes it finds the position moved and tells the instrument where it is. With the clock
// option unticked a running clock stops, and nothing more is sent until it is ticked again.
void TavrinAudioProcessor::runClock (int numSamples)
{
    clockBuffer.clear();
    if (! midiState.ports->outputOpen)
        return;
    if (! midiState.clockEnabled)
        return clockSender.stopWhereItStands (clockBuffer);

    clockSender.ticksEnabled = clockTicksOption.load();
    clockSender.process (playPosition, clockBuffer, numSamples, midiState.sampleRate);
}

void TavrinAudioProcessor::readPlayPosition()
{
    const auto* playHead = getPlayHead();
    const auto position = playHead != nullptr ? playHead->getPosition() : juce::Optional<juce::AudioPlayHead::PositionInfo>();
    if (! position.hasValue())
    {
        playPosition = defaultPosition();
        return;
    }

    // A host that reports no tempo gets no ticks (see MidiClockSender).
    playPosition.bpm = position->getBpm().orFallback (0.0);
    playPosition.ppqPosition = position->getPpqPosition().orFallback (0.0);
    playPosition.isPlaying = position->getIsPlaying();
    playPosition.isRecording = position->getIsRecording();
    playPosition.isLooping = position->getIsLooping();
    const auto loop = position->getLoopPoints().orFallback (juce::AudioPlayHead::LoopPoints {});
    playPosition.ppqLoopStart = loop.ppqStart;
    playPosition.ppqLoopEnd = loop.ppqEnd;
    if (const auto signature = position->getTimeSignature())
    {
        playPosition.timeSigNumerator = signature->numerator;
        playPosition.timeSigDenominator = signature->denominator;
    }
}
