#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class TavrinAudioProcessor;

// The plug-in window. It follows the processor's change broadcasts for as long as it lives.
class TavrinAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   private juce::ChangeListener
{
public:
    explicit TavrinAudioProcessorEditor (TavrinAudioProcessor& processor);
    ~TavrinAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    TavrinAudioProcessor& tavrinProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavrinAudioProcessorEditor)
};
