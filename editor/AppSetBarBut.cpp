/*
 * Draws the button's three bars and, on a mouse release, stores the code in changeCode before
 * sending the change message.
 */
#include "editor/AppSetBarBut.h"

AppSetBarBut::AppSetBarBut (MidiCntrState* engine)
    : owner (engine)
{
    setSize (36, 36);
}

void AppSetBarBut::mouseUp (const juce::MouseEvent&)
{
    changeCode = APPSETBAR_CLICKED;
    sendChangeMessage();
}

void AppSetBarBut::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff999999));
    for (int y : { 8, 14, 20 })
        g.fillRect (8, y, 20, 3);
}
