#include "controls/HlvBut.h"

HlvBut::HlvBut (const juce::String& captionToShow, int id)
    : caption (captionToShow), buttonId (id)
{
}

void HlvBut::setup (int x, int y, int width, int height, bool applyBounds)
{
    baseX = x;
    baseY = y;
    baseWidth = width;
    baseHeight = height;
    face = ButtonFace();
    face.faceHeight = height;
    face.picture = ButtonFace::forHeight (height);

    if (applyBounds)
        setBounds (x, y, width, height);
}

void HlvBut::setPosition (int x, int y)
{
    baseX = x;
    baseY = y;
    setBounds (x, y, baseWidth, baseHeight);
}

void HlvBut::addListener (hlvbutChangeListener* listener)
{
    const juce::ScopedLock sl (listenerLock);
    listeners.addIfNotAlreadyThere (listener);
}

void HlvBut::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void HlvBut::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void HlvBut::mouseDown (const juce::MouseEvent&)
{
    pressed = true;
    repaint();
}

void HlvBut::mouseUp (const juce::MouseEvent& e)
{
    if (! pressed)
        return;

    pressed = false;
    // Edges count as inside; a release outside repaints with the following mouseExit.
    if (e.x < 0 || e.x > getWidth() || e.y < 0 || e.y > getHeight())
        return;

    repaint();
    notifyListeners();
}

void HlvBut::notifyListeners()
{
    // A listener may delete this button (CANCEL closing its box): walk a copy, stop once gone.
    const auto toCall = listeners;
    juce::Component::SafePointer<HlvBut> alive (this);

    for (int i = toCall.size(); --i >= 0;)
    {
        toCall.getUnchecked (i)->hlvButClicked (this);
        if (alive == nullptr)
            return;
    }
}

void HlvBut::paint (juce::Graphics& g)
{
    face.paint (g, getWidth(), getHeight(), caption, hover, pressed);
}
