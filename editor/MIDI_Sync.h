#pragma once

#include "controls/HlvLabel.h"
#include "controls/RateSlider.h"

/** The latency block of the MIDI settings overlay: the output delay of the host's sample rate,
    set with an arrow slider. A slider move replaces that rate's entry of `delays` and sends the
    block's change message; the main panel then stores the delays in the engine. Message thread only.
*/
class MIDI_Sync : public juce::Component,
                  public juce::ChangeListener,
                  public juce::ChangeBroadcaster
{
public:
    MIDI_Sync();

    // The engine's values when the overlay opens; shows the delay without announcing it.
    void setup (int mode, int bufferRange, int sampleRateIndex, juce::Array<int> delays);
    static juce::String sampleRateName (int index);

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void paint (juce::Graphics&) override;

    HlvLabel sampleRateLabel;
    RateSlider delaySlider;
    juce::Label delayLabel;
    int mode = 0, bufferRange = 0, sampleRateIndex = 0;
    juce::Array<int> delays;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MIDI_Sync)
};
