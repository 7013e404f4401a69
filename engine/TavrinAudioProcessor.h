/*
 * Joins the host's callbacks to the engine: the host drives the object through the AudioProcessor
 * overrides, while midiState, held by value, is built before the constructor's body runs and
 * destroyed after the destructor's. As a ChangeBroadcaster the object can also notify registered
 * listeners.
 */
#pragma once

#include "engine/MidiCntrState.h"
#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in's audio processor: what a host sees of Pro 2 Tavrin. Audio passes through.
class TavrinAudioProcessor : public juce::AudioProcessor,
                             public juce::ChangeBroadcaster
{
public:
    TavrinAudioProcessor();
    ~TavrinAudioProcessor() override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    // Overriding the float overload alone would hide the base's double-precision one; the using
    // declaration below keeps both visible.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    const juce::String getName() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    double getTailLengthSeconds() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // The engine starts and stops with the processor.
    MidiCntrState midiState;

private:
    // Static because the constructor passes its result to the base class, before any member of
    // this object exists.
    static BusesProperties stereoInOut();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavrinAudioProcessor)
};
