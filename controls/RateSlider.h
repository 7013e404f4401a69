#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "controls/LazyPicture.h"

/** A 200 x 18 slider for a delay in milliseconds (0-1000): minus box, bar, plus box. Holding an
    arrow box steps the value every 100 ms; a press on the bar drags to an absolute position.
    Every value it takes is announced with its change message; the listener reads getValue.
    Message thread only; not scaled.
*/
class RateSlider : public juce::Component,
                   public juce::ChangeBroadcaster,
                   private juce::Timer
{
public:
    RateSlider();
    ~RateSlider() override;

    /** Clamps, repaints and announces, also when the value did not change. */
    void setValue (int newValue);
    /** Clamps and repaints without announcing: shows a stored value. */
    void showValue (int newValue);
    void startRepeat (int newStep);

    int getValue() const { return (int) value; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    // Swallowed on purpose: the wheel neither changes the value nor scrolls the parent.
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    void paint (juce::Graphics&) override;

private:
    static constexpr int barStart = 18, barEnd = 182, barWidth = barEnd - barStart;

    void timerCallback() override;
    float clampValue (int wanted) const;

    bool leftPressed = false;
    bool rightPressed = false;
    bool dragging = false;
    float value = 0;
    float maximum = 1000;
    float pixelsPerUnit = (float) barWidth / 1000.0f;
    int step = 0;
    LazyPicture pressedPicture { "RateSliderAltPicture" };
    LazyPicture facePicture { "RateSliderPicture" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RateSlider)
};
