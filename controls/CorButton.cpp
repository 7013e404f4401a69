/*
 * Turns a drag on the grip into start, move and end messages, leaving the point to follow in
 * public fields. A press on the percentage starts nothing, and the drag and release handlers then
 * return at once. Change messages arrive later and may be merged, so the owner reads the latest
 * fields, not a queue of points.
 */
#include "controls/CorButton.h"

CorButton::CorButton()
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    setSize (52, 14);
}

void CorButton::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (e.x > textAreaWidth ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
}

void CorButton::mouseDown (const juce::MouseEvent& e)
{
    dragging = e.x > textAreaWidth;
    if (! dragging)
        return;

    dragCode = CORNER_DRAG_START;
    sendChangeMessage();
    pressX = e.x;
    pressY = e.y;
    // Cleared so that a release without movement reports the origin itself.
    dragX = dragY = 0;
}

void CorButton::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    // Offsets are taken against the origin the owner rewrites at each relayout, so the reported
    // point follows the pointer instead of summing offsets while the handle moves.
    dragX = e.x - pressX;
    dragY = e.y - pressY;
    dragCode = CORNER_DRAG_MOVE;
    // A move is announced when the vertical point changes; a purely sideways one just updates
    // dragX.
    if (! lastReportedY.has_value() || originY + dragY != *lastReportedY)
    {
        reportedY = originY + dragY;
        // X counts against the pointer: from origin (600, 400), 5 left and 10 down give (605,
        // 410).
        reportedX = originX - dragX;
        sendChangeMessage();
    }
    lastReportedY = reportedY;
}

void CorButton::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;

    // Computed again to take in sideways movement that was not announced.
    reportedX = originX - dragX;
    reportedY = originY + dragY;
    dragCode = CORNER_DRAG_END;
    sendChangeMessage();
}

void CorButton::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black);
    g.drawImage (handle, 0, 0, 50, 14, 0, 0, 50, 14);
    g.setFont (juce::Font ("Arial", 12.0f, juce::Font::plain));
    g.drawText (juce::String (percent) + "%", 0, 0, textAreaWidth, 14, juce::Justification::centred, true);
}
