/*
 * Draws an envelope curve from four values and lets the mouse change them by dragging its handles.
 * New values, from the setters or a drag, go through updateGeometry, which refills both the
 * corners used for hit tests and the outline used for painting, before a repaint. A press stores
 * the position and start values, and later moves are measured from these. Mouse actions are
 * announced with a code and a change message; the setters send none.
 */
#include "controls/Envel.h"
#include "controls/HlvContKind.h"
#include "controls/HlvResor.h"

Envel::Envel (HlvResor& picturesToUse) : pictures (picturesToUse)
{
    setBufferedToImage (true);
    setOpaque (true);
    updateGeometry();
}

Envel::~Envel()
{
    // A release still waiting for its timer is dropped with the control.
    stopTimer();
}

void Envel::setSegment (int which, int value)
{
    float* const values[] = { &attack, &decay, &sustain, &release };
    if (which >= 0 && which < 4)
        *values[which] = (float) value;

    updateGeometry();
    repaint();
}

void Envel::setValues (int newAttack, int newDecay, int newSustain, int newRelease)
{
    attack = (float) newAttack;
    decay = (float) newDecay;
    sustain = (float) newSustain;
    release = (float) newRelease;
    updateGeometry();
    repaint();
}

// Corners stay unscaled while the outline has the scale multiplied in, so a change of scale needs
// this call again before painting. X positions add up: attack 10, decay 20 and release 40 put the
// last corner 10 + 20 + 120 + 40 = 190 units right of the start.
void Envel::updateGeometry()
{
    const float baseline = top + curveHeight;
    const float sustainY = baseline - unit * sustain;

    cornerX[0] = left;                           cornerY[0] = baseline;
    cornerX[1] = left + unit * attack;           cornerY[1] = top;
    cornerX[2] = cornerX[1] + unit * decay;      cornerY[2] = sustainY;
    cornerX[3] = cornerX[2] + unit * 120.0f;     cornerY[3] = sustainY;  // fixed-length sustain
    cornerX[4] = cornerX[3] + unit * release;    cornerY[4] = baseline;

    outline.clear();
    outline.startNewSubPath (cornerX[0] * scale, cornerY[0] * scale);
    for (int i = 1; i < 5; ++i)
        outline.lineTo (cornerX[i] * scale, cornerY[i] * scale);
    outline.closeSubPath();
}

bool Envel::isInBox (int x, int y, float xFrom, float xTo, float yCentre) const
{
    // The margin of 7 grows with the scale: at scale 2, a corner at 50 is hit from pixel 87 to
    // 113.
    return (xFrom - 7.0f) * scale < x && x < (xTo + 7.0f) * scale
        && (yCentre - 7.0f) * scale < y && y < (yCentre + 7.0f) * scale;
}

// Handles can overlap and the first match wins: with no decay and a high sustain, the attack peak
// covers the start of the sustain line.
int Envel::hitTestHandle (int x, int y) const
{
    if (isInBox (x, y, cornerX[1], cornerX[1], cornerY[1]))
        return attackPeak;
    if (isInBox (x, y, cornerX[4], cornerX[4], cornerY[4]))
        return releaseEnd;
    if (isInBox (x, y, cornerX[2], cornerX[3], cornerY[2]))
        return sustainSegment;
    return noHandle;
}

void Envel::announce (int code)
{
    // Listeners read the code when the message arrives, so a second call before that replaces the
    // first code.
    changeCode = code;
    sendChangeMessage();
}

void Envel::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (hitTestHandle (e.x, e.y) != noHandle ? juce::MouseCursor::CrosshairCursor
                                                         : juce::MouseCursor::NormalCursor);
}

void Envel::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || scale < MIN_CLICK_SCALE)
    {
        grabbed = false;
        announce (ENVEL_ZOOM);
        return;
    }

    grabbed = false;
    handle = hitTestHandle (e.x, e.y);
    if (handle == noHandle)
        return;

    pressX = e.x;
    pressY = e.y;
    startValues[0] = attack;
    startValues[1] = decay;
    startValues[2] = sustain;
    startValues[3] = release;
    grabbed = true;
    announce (ENVEL_GRABBED);
}

bool Envel::dragTime (int x)
{
    if (x == lastX)
        return false;

    lastX = x;
    // Measured from the press, not the last move, so rounding doesn't build up. At 2 pixels per
    // unit, 10 pixels right turn a start value of 30 into 35.
    const int du = juce::roundToInt ((float) (x - pressX) / pixelsPerUnit);
    // Dragging the sustain line sideways changes the decay.
    const int startIndex = handle == attackPeak ? 0 : handle == sustainSegment ? 1 : 3;
    float& time = handle == attackPeak ? attack : handle == sustainSegment ? decay : release;

    const float wanted = (float) juce::jlimit (0, timeMaximum, (int) startValues[startIndex] + du);
    if (wanted == time)
        return false;

    time = wanted;
    return true;
}

bool Envel::dragSustain (int y)
{
    if (y == lastY)
        return false;

    lastY = y;
    if (handle != sustainSegment)
        return false;

    // Y grows downwards, so this order makes an upward drag raise the sustain.
    const int dv = juce::roundToInt ((float) (pressY - y) / pixelsPerUnit);
    const float wanted = (float) juce::jlimit (0, sustainMaximum, (int) startValues[2] + dv);
    if (wanted == sustain)
        return false;

    sustain = wanted;
    return true;
}

void Envel::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || ! grabbed)
        return;

    // Both calls must run: joined directly by ||, a changed time would skip the sustain.
    const bool timeChanged = dragTime (e.x);
    const bool sustainChanged = dragSustain (e.y);
    if (! (timeChanged || sustainChanged))
        return;

    updateGeometry();
    repaint();
    announce (ENVEL_CHANGED);
}

void Envel::mouseUp (const juce::MouseEvent& e)
{
    // The release is announced a little later, after the last value change has been passed on.
    if (! e.mods.isRightButtonDown())
        startTimer (100);
}

void Envel::timerCallback()
{
    // Timers repeat until stopped; this makes it a single announcement.
    stopTimer();
    announce (ENVEL_RELEASED);
}

void Envel::paint (juce::Graphics& g)
{
    // Opaque and buffered: black wherever the grid picture does not reach (or failed to decode).
    g.fillAll (juce::Colours::black);
    pictures.drawEnvelopeBackground (g, scale);

    g.setColour (juce::Colour (0x66cdcdcd));
    g.fillPath (outline);
    g.setColour (juce::Colour (0xffcccccc));
    g.strokePath (outline, juce::PathStrokeType (1.1f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
