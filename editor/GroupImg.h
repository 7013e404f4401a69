#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** An overlay of the parameter panel used while a section is zoomed: either a plain fill (the
    masks that dim the rest of the panel) or a still picture (the section at its old place).
    A press on it sends its change message. Hidden overlays are parked off the panel.
    Message thread only.
*/
class GroupImg : public juce::Component,
                 public juce::ChangeBroadcaster,
                 private juce::Timer
{
public:
    explicit GroupImg (juce::uint32 fillColour);
    ~GroupImg() override;

    void setImage (juce::Rectangle<int> bounds, const juce::Image& picture);
    /** Shows the overlay above its siblings; with milliseconds above 0 it hides itself after them. */
    void show (int milliseconds);
    void hide();

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    bool shown = false;
    const juce::uint32 fillColour;  // 0: no fill, the picture is shown instead
    juce::Image image;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GroupImg)
};
