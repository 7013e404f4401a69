#pragma once

#include "controls/KeyPlayClass.h"
#include "controls/LazyPicture.h"
#include "controls/OctaveKeyClass.h"
#include "controls/PianoPad.h"
#include "controls/VelIndClass.h"
#include "controls/WheelCnt.h"

// The strip along the bottom of the editor from which the user plays the instrument: piano keys,
// pitch and modulation wheels, velocity indicator, octave selector, the computer-keyboard player
// and the status line: the instrument's status, always shown, with a notice beside it that a click
// dismisses. Dragging the top band (or the player's status line) slides the strip; releasing it
// broadcasts a change message so the owner can place the strip again. Everything scales with the
// strip but the status line: its band keeps room for text of a readable height, and a strip
// scaled below that lays the rest of itself under the band.
class KeyBrd : public juce::Component,
               public juce::ChangeListener,
               public KeyPlayListener,
               public juce::ChangeBroadcaster
{
public:
    static constexpr int bandHeight = 20;      // the top band at scale 1
    static constexpr int rightHandleEnd = 60;  // a drag into the last 60 pixels ends a slide

    explicit KeyBrd (MidiCntrState& engine);

    // x is ignored: the strip always sits at the left edge.
    void setLayout (float newScale, int x, int y, int width, int height);
    void setStatusText (const juce::String& text);
    void setNotice (const juce::String& text);
    // Where the status line draws the instrument's status and the notice, in strip pixels, and in
    // which font.
    juce::Rectangle<int> statusBox() const;
    juce::Rectangle<int> noticeBox() const;
    juce::Font statusFont() const;
    float topBandHeight() const;

    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
    void keyPlayMouseDown (int x, int y) override;
    void keyPlayMouseUp (int x, int y) override;
    void keyPlayMouseDrag (int x, int y) override;

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    MidiCntrState& state;
    float scale = 1.0f;
    KeyPlayClass keyPlayer;
    OctaveKeyClass octaveSelector;
    WheelCnt modWheel;
    WheelCnt pitchWheel;
    juce::String statusText { "OFF-LINE" };
    juce::String noticeText;
    std::function<void()> onNoticeClicked;
    VelIndClass velocityIndicator;
    PianoPad pianoPad;
    LazyPicture wheelFramePicture { "WheelFramePicture" };
    int dragStartY = 0;
    bool sliding = false;
    bool pointerMoved = false;  // since the last press: the press was no click
    LazyPicture headerPicture { "KeyboardHeaderPicture" };

private:
    int shiftBelowBand() const;
    void layoutChildren (float selectorScale);
    void slideTo (int y);
    void raise();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyBrd)
};
