/*
 * Turns presses and drags into a clamped position and draws the thumb there. Mouse input goes
 * through setPosition, which drops unchanged values, so listeners hear only real moves. Hit
 * testing uses a whole-pixel step, drawing a fractional one.
 */
#include "controls/HorScrollClass.h"

namespace
{
const juce::Colour scrollTrackColour (0xff808080);
const juce::Colour trackOutline (0xff616161);
} // namespace

HorScrollClass::HorScrollClass()
{
    setSize (40, 14);
}

void HorScrollClass::setPosition (int newPosition)
{
    const int clamped = juce::jlimit (0, maxPosition, newPosition);
    if (clamped == position)
        return;

    position = clamped;
    positionChanged();
}

void HorScrollClass::scrollBy (int delta)
{
    setPosition (position + delta);
}

void HorScrollClass::positionChanged()
{
    sendChangeMessage();
    repaint();
}

int HorScrollClass::getStep() const
{
    // Rounded down: at width 400, (400 - 60 - 28) / 11 gives 28. The initial width of 40 gives -4,
    // which mouseDrag rejects. maxPosition must not be 0.
    return (getWidth() - thumbWidth - 2 * trackStart) / maxPosition;
}

float HorScrollClass::getDrawnStep() const
{
    // A bar too narrow for its thumb draws the thumb at the track's start.
    return juce::jmax (0.0f, (float) (getWidth() - 2 * trackStart - thumbWidth) / (float) maxPosition);
}

int HorScrollClass::getThumbX() const
{
    return (int) ((float) getStep() * (float) position + (float) trackStart);
}

void HorScrollClass::mouseDown (const juce::MouseEvent& e)
{
    const int h = getHeight();
    const int thumbX = getThumbX();

    // The end zones are as wide as the bar is high and are tested first, so they win over the
    // thumb. A press on the thumb itself changes nothing.
    if (e.x < h)
        scrollBy (-1);
    else if (e.x > getWidth() - h)
        scrollBy (1);
    else if (e.x < thumbX)
        scrollBy (-pageStep);
    else if (e.x > thumbX + thumbWidth)
        scrollBy (pageStep);
}

void HorScrollClass::mouseDrag (const juce::MouseEvent& e)
{
    // A bar narrower than its thumb and end zones has no step to drag by.
    const int step = getStep();
    if (step <= 0)
        return;

    // Centres the thumb on the pointer: at step 28, x = 184 gives (184 - 30 - 14) / 28 = 5.
    // Results beyond either end are clamped by setPosition.
    const int p = (int) ((float) (e.x - thumbWidth / 2 - trackStart) / (float) step);
    if (p != position)
        setPosition (p);
}

juce::Image HorScrollClass::renderThumb() const
{
    juce::Image thumb (juce::Image::ARGB, thumbWidth, 14, true);
    juce::Graphics g (thumb);
    g.setColour (juce::Colours::black);
    g.drawImage (picture, 0, 0, thumbWidth, 14, 5, 0, 2, 14);
    g.setColour (scrollTrackColour);
    g.drawLine (0.0f, 0.0f, 0.0f, 14.0f);
    return thumb;
}

juce::Image HorScrollClass::renderTrack() const
{
    // An image needs at least one pixel of width, even when the bar is narrower than its two end
    // zones.
    const int trackWidth = juce::jmax (1, getWidth() - 2 * trackStart);
    juce::Image track (juce::Image::ARGB, trackWidth, 14, true);
    juce::Graphics g (track);
    g.setColour (scrollTrackColour);
    g.fillRect (0, 0, trackWidth, 14);
    g.setColour (trackOutline);
    g.drawRect (0, 0, trackWidth, 14, 1);
    // Track coordinates start after the left end zone, so trackStart is not added here; paint adds
    // it when placing the track.
    g.drawImageAt (renderThumb(), (int) ((float) position * getDrawnStep()), 0);
    return track;
}

void HorScrollClass::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black);
    g.drawImage (picture, 0, 0, getWidth(), 14, 5, 0, 2, 14);
    g.drawImageAt (renderTrack(), trackStart, 0);
    g.setColour (scrollTrackColour);
    g.drawLine ((float) getWidth(), 0.0f, (float) getWidth(), 14.0f);
}
