/*
 * Sizes the shared face button and passes each release inside it to its listeners.
 */
#include "controls/HlvBut.h"

void HlvBut::setup (int x, int y, int width, int height, bool applyBounds)
{
    baseWidth = width;
    baseHeight = height;
    resetFace (height);

    if (applyBounds)
        setBounds (x, y, width, height);
}

void HlvBut::setPosition (int x, int y)
{
    // The size comes from setup(); before that it is 0 by 0.
    setBounds (x, y, baseWidth, baseHeight);
}

void HlvBut::addListener (hlvbutChangeListener* listener)
{
    listeners.add (listener);
}

void HlvBut::released()
{
    listeners.callFrom (*this, [this] (hlvbutChangeListener& l) { l.hlvButClicked (this); });
}
