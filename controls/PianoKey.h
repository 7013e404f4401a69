#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MidiCntrState;

// One key of the on-screen piano. Presses and releases come from the overlay above the keys;
// the key sends its note straight to the instrument and shows the new state a moment later
// (20 ms after a press, 30 ms after a release) from its timer.
class PianoKey : public juce::Component,
                 public juce::ChangeBroadcaster,
                 private juce::Timer
{
public:
    static constexpr int whiteHeight = 152;  // key heights at scale 1
    static constexpr int blackHeight = 100;

    PianoKey (MidiCntrState& engine, int index, int blackFlag);

    // y is the pointer's height below the top of the keys, at scale 1.
    void pressKey (int y);
    void releaseKey();
    int velocityForPosition (int y) const;

    void paint (juce::Graphics& g) override;

    MidiCntrState& state;
    bool down = false;
    bool drawnDown = false;
    float scale = 1.0f;
    const int isBlack;
    const int keyIndex;
    int lastVelocity = 0;
    juce::Rectangle<float> keyBounds;
    float hitLeft = 0.0f;
    float hitWidth = 0.0f;

private:
    void timerCallback() override;

    int soundingNote = -1;  // the note the press sent, so an octave change cannot strand it

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoKey)
};
