/*
 * Tracks hover and press state for a captioned picture button and calls released() when a press
 * ends inside it.
 */
#include "controls/FaceButton.h"

FaceButton::FaceButton (const juce::String& captionToShow, int id)
    : caption (captionToShow), buttonId (id)
{
}

void FaceButton::resetFace (int height)
{
    // Replacing the whole face also drops colours set earlier.
    face = ButtonFace();
    face.faceHeight = height;
    face.picture = ButtonFace::forHeight (height);
}

void FaceButton::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void FaceButton::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void FaceButton::mouseDown (const juce::MouseEvent&)
{
    pressed = true;
    repaint();
}

void FaceButton::mouseUp (const juce::MouseEvent& e)
{
    if (! pressed)
        return;

    pressed = false;
    // Edges count as inside; a release outside repaints with the following mouseExit.
    if (e.x < 0 || e.x > getWidth() || e.y < 0 || e.y > getHeight())
        return;

    // The repaint comes first because released() may delete the button, so nothing may touch a
    // member after that call.
    repaint();
    released();
}

void FaceButton::paint (juce::Graphics& g)
{
    face.paint (g, getWidth(), getHeight(), caption, hover, pressed);
}
