/*
 * Keeps three things in step, the shown flag, the visibility and the bounds: hide() parks the
 * overlay, setImage() brings it to a place with a picture, and show() raises it and can start a
 * timer that ends in hide(). show() sets no bounds, so a parked overlay needs them from its caller
 * or from setImage().
 */
#include "editor/GroupImg.h"

namespace
{
const juce::Rectangle<int> parkedBounds { -100, -100, 2, 2 };
}

GroupImg::GroupImg (juce::uint32 fill)
    : fillColour (fill)
{
    setVisible (false);
    setBounds (parkedBounds);
}

GroupImg::~GroupImg()
{
    stopTimer();
}

void GroupImg::setImage (juce::Rectangle<int> bounds, const juce::Image& picture)
{
    setBounds (bounds);
    // The picture goes in unscaled at the top left: what exceeds the bounds is cut off, what it
    // does not cover stays transparent.
    image = juce::Image (juce::Image::ARGB, juce::jmax (1, bounds.getWidth()), juce::jmax (1, bounds.getHeight()), true);
    if (picture.isValid())
    {
        juce::Graphics g (image);
        g.drawImageAt (picture, 0, 0);
    }
    shown = true;
    setVisible (true);
    setBounds (bounds);
}

void GroupImg::show (int milliseconds)
{
    shown = true;
    setVisible (true);
    // Clearing and setting the flag again moves the overlay above siblings that are on top too.
    setAlwaysOnTop (false);
    setAlwaysOnTop (true);
    toFront (false);
    if (milliseconds > 0)
        startTimer (milliseconds);
}

void GroupImg::hide()
{
    shown = false;
    setVisible (false);
    setBounds (parkedBounds);
}

void GroupImg::timerCallback()
{
    stopTimer();
    hide();
}

void GroupImg::mouseDown (const juce::MouseEvent&)
{
    sendChangeMessage();
}

void GroupImg::paint (juce::Graphics& g)
{
    if (! shown)
        return;

    if (fillColour != 0)
        g.fillAll (juce::Colour (fillColour));
    else if (image.isValid())
        g.drawImageAt (image, 0, 0);
}
