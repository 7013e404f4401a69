#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "controls/LazyPicture.h"

// What the last change message of a CorButton means.
enum CornerDragCode
{
    CORNER_DRAG_START = 320,
    CORNER_DRAG_MOVE = 321,
    CORNER_DRAG_END = 322
};

/** The panel-size handle at the bottom right of the parameter panel: shows the panel's size as a
    percentage and, dragged on its grip (x > 38), reports the point the panel's corner should
    follow. The owner writes originX/originY (its own size) at every relayout and the percentage
    to show; it reads dragCode and reportedX/reportedY after each change message.
    Message thread only.
*/
class CorButton : public juce::Component,
                  public juce::ChangeBroadcaster
{
public:
    CorButton();

    int dragCode = 0;
    int reportedX = 0, reportedY = 0;
    int originX = 0, originY = 0;
    int percent = 100;

    bool isDragging() const { return dragging; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    static constexpr int textAreaWidth = 38;

    int pressX = 0, pressY = 0;
    std::optional<int> lastReportedY;
    int dragX = 0, dragY = 0;
    bool dragging = false;
    LazyPicture handle { "ResizeHandlePicture" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorButton)
};
