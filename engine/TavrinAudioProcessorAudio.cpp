#include "engine/TavrinAudioProcessor.h"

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
}

void TavrinAudioProcessor::releaseResources()
{
    followClockOptionAndClearHostQueue();
    // What the audio thread sent after its last block must not wait for a block that may not come.
    if (midiState.ports != nullptr)
        midiState.ports->wakeDeferred();
}

// The clock option reaches the ticks only here, when the host (re)prepares the processor.
void TavrinAudioProcessor::followClockOptionAndClearHostQueue()
{
    {
        const juce::ScopedLock sl (clockLock);
        clockSender.ticksEnabled = midiState.clockEnabled;
    }
    midiState.clearHostQueue();
}

// Audio passes through; host MIDI goes to the engine, whose to-host queue fills the block's MIDI
// in its place. The clock of a block is made from the position the previous block read.
void TavrinAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int numSamples = buffer.getNumSamples();
    const int rate = (int) getSampleRate();
    if (midiState.sampleRate != (double) rate)
        updateSampleRate (rate);

    runClock (numSamples);
    midiState.processHostMidi (midi, numSamples, rate);

    for (int channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    readPlayPosition();
}

void TavrinAudioProcessor::runClock (int numSamples)
{
    const juce::ScopedLock sl (clockLock);
    if (midiState.ports == nullptr || ! midiState.ports->outputOpen)
        return;

    clockSender.process (playPosition, clockBuffer, numSamples, midiState.sampleRate);
    if (clockBuffer.isEmpty())
        return;
    if (midiState.clockEnabled)
        midiState.ports->sendBlockDelayed (clockBuffer, midiState.getLatencyMs (midiState.sampleRateIndex), (int) midiState.sampleRate, true);
    clockBuffer.clear();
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
