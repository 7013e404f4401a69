#include "librarian/LibBut.h"

LibBut::LibBut (const juce::String& caption, int buttonId, float height)
    : text (caption), id (buttonId), fontHeight (height)
{
    setSize (60, 40);
}

void LibBut::addListener (LibButListener* listener)
{
    const juce::ScopedLock sl (listenerLock);
    listeners.addIfNotAlreadyThere (listener);
}

void LibBut::placeAt (int x, int y)
{
    setBounds (x, y, 100, 34);
    repaint();
}

void LibBut::mouseEnter (const juce::MouseEvent&)
{
    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->libButEntered (this, id);
}

void LibBut::mouseExit (const juce::MouseEvent&)
{
    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->libButExited (this, id);
}

void LibBut::mouseDown (const juce::MouseEvent&)
{
    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->libButClicked (this, id);
}
