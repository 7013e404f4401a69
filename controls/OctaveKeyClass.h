#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "controls/LazyPicture.h"

class MidiCntrState;

// The miniature keyboard of the whole note range that selects the octave of the piano keys;
// the range the keys cover is shown unshaded. The choice is kept in the engine.
class OctaveKeyClass : public juce::Component,
                       public juce::ChangeBroadcaster
{
public:
    static constexpr int octaveWidth = 25;  // pixels of the miniature per octave at scale 1
    static constexpr int highestLowNote = 72;

    explicit OctaveKeyClass (MidiCntrState& engine);

    void setLowNote (int n);
    static int noteFromX (float x);
    static int xFromNote (int note);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

    MidiCntrState& state;
    float scale = 1.0f;
    int lowNote = 0;
    int span = 65;
    LazyPicture keyboardPicture { "OctaveKeyboardPicture" };

private:
    void selectAt (int x);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OctaveKeyClass)
};
