#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "controls/LazyPicture.h"

/** The horizontal scroll bar along the bottom of the parameter panel: a position 0 to 11, moved
    by its end zones, by paging clicks on the track and by dragging. Every change is announced
    with the change message; the listener reads `position`. Message thread only.
*/
class HorScrollClass : public juce::Component,
                       public juce::ChangeBroadcaster
{
public:
    HorScrollClass();

    void setPosition (int newPosition);
    void scrollBy (int delta);
    /** Announces and repaints; also called by the owner after writing `position` itself. */
    void positionChanged();
    /** The thumb's left edge as the mouse sees it. */
    int getThumbX() const;

    juce::Image renderThumb() const;
    juce::Image renderTrack() const;

    int pageStep = 2;
    int maxPosition = 11;
    int position = 0;
    int thumbWidth = 60;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    // Swallowed on purpose: the wheel does not scroll the pages.
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    void paint (juce::Graphics&) override;

private:
    static constexpr int trackStart = 14;

    int getStep() const;
    float getDrawnStep() const;

    LazyPicture picture { "ScrollBarPicture" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HorScrollClass)
};
