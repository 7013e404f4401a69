#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The latency block of the MIDI settings overlay: the delay of the host's sample rate. This
    version keeps the engine's values it is given; its slider comes with the full block.
    Message thread only.
*/
class MIDI_Sync : public juce::Component,
                  public juce::ChangeListener,
                  public juce::ChangeBroadcaster
{
public:
    MIDI_Sync();

    void setup (int mode, int bufferRange, int sampleRateIndex, juce::Array<int> delays);
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    int mode = 0, bufferRange = 0, sampleRateIndex = 0;
    juce::Array<int> delays;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MIDI_Sync)
};
