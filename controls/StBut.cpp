#include "controls/StBut.h"

StBut::StBut (const juce::String& captionToShow, int id)
    : caption (captionToShow), buttonId (id)
{
}

void StBut::setup()
{
    face = ButtonFace();
    face.faceHeight = height;
    face.picture = ButtonFace::forHeight (height);
    setBounds (0, 0, width, height);
}

void StBut::setPosition (int x, int y)
{
    setBounds (x, y, width, height);
}

void StBut::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void StBut::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void StBut::mouseDown (const juce::MouseEvent&)
{
    pressed = true;
    repaint();
}

void StBut::mouseUp (const juce::MouseEvent& e)
{
    if (! pressed)
        return;

    pressed = false;
    if (e.x < 0 || e.x > getWidth() || e.y < 0 || e.y > getHeight())
        return;

    repaint();
    sendChangeMessage();
}

void StBut::paint (juce::Graphics& g)
{
    face.paint (g, getWidth(), getHeight(), caption, hover, pressed);
}
