/*
 * Draws a librarian button from two pictures and a caption and passes mouse events on to its
 * listeners. Entering, leaving and pressing each send the button itself and its id, so one
 * listener can serve many buttons. No hover or pressed state is kept, so paint draws the same face
 * throughout.
 */
#include "librarian/LibBut.h"
#include "controls/PictureCatalogue.h"

LibBut::LibBut (const juce::String& caption, int buttonId, float height)
    : text (caption), id (buttonId), fontHeight (height),
      bodyPicture (PictureCatalogue::fetch ("LibButtonBodyPicture")),
      capPicture (PictureCatalogue::fetch ("LibButtonEndPicture"))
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

// The face is always 100 px wide; its cap marks the right end of the button.
void LibBut::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // Centres the 24 px face: placeAt's height of 34 gives (34 - 24) / 2 = 5. The 48 px high
    // picture areas are drawn at half size, and at width 100 the cap starts at 95.
    const int y0 = (h - 24) / 2;
    g.drawImage (bodyPicture, 0, y0, 100, 24, 0, 0, 200, 48);
    g.drawImage (capPicture, w - 5, y0, 5, 24, 0, 0, 10, 48);
    if (text.isEmpty())
        return;
    g.setColour (juce::Colour (0xfff7f7f7));
    g.setFont (juce::Font ("Arial", fontHeight, juce::Font::plain));
    g.drawText (text, 0, 0, w, h, juce::Justification::centred, true);
}
