#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "controls/LazyPicture.h"

class MidiCntrState;

// The note-velocity indicator of the keyboard strip: a bar and a number, dragged to set the
// velocity of the on-screen keys (kept in the engine). Velocities 0-5 make the keys take their
// velocity from the click height instead.
class VelIndClass : public juce::Component
{
public:
    explicit VelIndClass (MidiCntrState& engine);

    void setVelocity (int v);
    void setScale (float s);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

    MidiCntrState& state;
    juce::Rectangle<int> baseBounds { 35, 38, 70, 120 };
    bool dragArmed = false;
    float scale = 1.0f;
    int velocity = -1;  // shown velocity; -1 until the first setVelocity
    LazyPicture valueBoxPicture { "VelocityBoxPicture" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelIndClass)
};
