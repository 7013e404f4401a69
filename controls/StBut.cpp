/*
 * Keeps the button's face and its bounds at one fixed size.
 */
#include "controls/StBut.h"

void StBut::setup()
{
    resetFace (height);
    setBounds (0, 0, width, height);
}

void StBut::setPosition (int x, int y)
{
    setBounds (x, y, width, height);
}
