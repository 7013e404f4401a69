/*
 * Turns drags on a square into two controller values and draws a cross-hair. Drag and release both
 * go through setValues, which broadcasts only an axis that changed; yValue and xValue hold the
 * last values set here, while paint reads the engine's strip positions.
 */
#include "controls/P_Pad.h"
#include "engine/MidiCntrState.h"

namespace
{
int padValue (float pixels)
{
    // The middle, 44 pixels, gives 64; the full 88 would give 128 and is limited to 127.
    return (int) juce::jmin (127.0f, juce::jmax (0.0f, pixels * P_Pad::valuePerPixel));
}
}

P_Pad::P_Pad (MidiCntrState& engine) : state (engine)
{
}

void P_Pad::setValues (int newYValue, int newXValue)
{
    newYValue = juce::jlimit (0, 127, newYValue);
    newXValue = juce::jlimit (0, 127, newXValue);
    if (newYValue == yValue && newXValue == xValue)
        return;

    const bool yChanged = newYValue != yValue;
    const bool xChanged = newXValue != xValue;
    yValue = newYValue;
    xValue = newXValue;
    if (yChanged)
        state.broadcastParameterChange (PARAM_SLIDER_1, newYValue);
    if (xChanged)
        state.broadcastParameterChange (PARAM_SLIDER_2, newXValue);
    repaint();
}

void P_Pad::mouseDrag (const juce::MouseEvent& e)
{
    const int x = (int) ((float) e.x / scale);
    const int y = (int) ((float) e.y / scale);
    // y grows downwards, so 88 - y makes the upper edge the highest value.
    setValues (padValue ((float) (88 - y)), padValue ((float) x));
}

void P_Pad::mouseUp (const juce::MouseEvent&)
{
    // Each axis falls back to 0 on release only when its own latch is off.
    if (state.latch1Value.load() == 0)
        setValues (0, xValue);
    if (state.latch2Value.load() == 0)
        setValues (yValue, 0);
}

void P_Pad::paint (juce::Graphics& g)
{
    const float s = scale;
    g.setColour (juce::Colours::black);
    g.drawImage (padPicture, 0, 0, (int) (90 * s), (int) (90 * s), 0, 0, padPicture.get().getWidth(), padPicture.get().getHeight());

    g.setColour (juce::Colour (0xffc8c8c8));
    if (const int slider1 = state.stripSent1.load(); slider1 > 0)
    {
        // 0.6875 is 88 / 128, the inverse of valuePerPixel: value 64 puts the line at 89 - 44 =
        // 45.
        const float y = (float) juce::jmax (1, (int) (89.0f - (float) slider1 * 0.6875f)) * s;
        g.drawLine (s, y, 89.0f * s, y, 1.0f);
    }
    if (const int slider2 = state.stripSent2.load(); slider2 > 0)
    {
        const float x = (float) (int) ((float) slider2 * 0.6875f + 1.0f) * s;
        g.drawLine (x, s, x, 89.0f * s, 1.0f);
    }
}
