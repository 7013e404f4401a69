#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PianoKey;

// A transparent layer over the piano keys that takes the mouse and turns it into key presses:
// the keys themselves never see the mouse.
class KeyOverlay : public juce::Component
{
public:
    KeyOverlay() = default;

    // Index of the key under a point in the overlay, -1 for none.
    int getKeyAt (int x, int y) const;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    juce::Array<PianoKey*> keys;  // not owned; the pad's keys in index order
    int keyCount = 0;             // keys laid out so far
    int glideKey = -1;

private:
    PianoKey* keyAt (const juce::MouseEvent& e) const;
    int unscaledY (const juce::MouseEvent& e) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyOverlay)
};
