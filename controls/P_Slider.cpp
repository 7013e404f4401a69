/*
 * Runs one strip: vertical movement sets its position, movement to the right its pressure. The
 * values live in the engine's atomics; mode 2 selects the second position and latch, while the
 * pressure is the same one in every mode. setValues stores and broadcasts changes, showValues
 * stores and repaints without a broadcast.
 */
#include "controls/P_Slider.h"
#include "controls/StripLamps.h"
#include "engine/MidiCntrState.h"

P_Slider::P_Slider (MidiCntrState& engine, int stripMode) : state (engine), mode (stripMode)
{
    setSize (20, 20);
}

std::atomic<int>& P_Slider::position() { return mode == 2 ? state.stripSent2 : state.stripSent1; }
std::atomic<int>& P_Slider::latch() { return mode == 2 ? state.latch2Value : state.latch1Value; }
int P_Slider::positionParameter() const { return mode == 2 ? PARAM_SLIDER_2 : PARAM_SLIDER_1; }

void P_Slider::setValues (int newPosition, int newPressure)
{
    newPosition = juce::jlimit (0, 127, newPosition);
    newPressure = juce::jlimit (0, 127, newPressure);
    // Compared with the engine's values, so a position already set elsewhere is not broadcast
    // again.
    const bool positionChanged = newPosition != position().load();
    const bool pressureChanged = newPressure != state.stripSentPress.load();
    if (! positionChanged && ! pressureChanged)
        return;

    // Stored first, so that a panel refresh triggered by the broadcast sees the new values.
    position() = newPosition;
    state.stripSentPress = newPressure;
    if (positionChanged)
        state.broadcastParameterChange (positionParameter(), newPosition);
    if (pressureChanged)
        state.broadcastParameterChange (PARAM_SLIDER_PRESS, newPressure);
    repaint();
}

void P_Slider::showValues (int newPosition, int newPressure)
{
    newPosition = juce::jlimit (0, 127, newPosition);
    newPressure = juce::jlimit (0, 127, newPressure);
    if (newPosition == position().load() && newPressure == state.stripSentPress.load())
        return;

    position() = newPosition;
    state.stripSentPress = newPressure;
    repaint();
}

void P_Slider::mouseDrag (const juce::MouseEvent& e)
{
    // The strip is drawn 36 pixels wide, and JUCE keeps sending drags after the pointer leaves the
    // component. At scale 1, x = 50 gives pressure 14, while an x inside the strip comes out
    // negative and is limited to 0. The top edge gives position 127.
    setValues (127 - (int) ((float) e.y / scale), (int) ((float) e.x / scale) - 36);
}

void P_Slider::mouseUp (const juce::MouseEvent&)
{
    // One latch governs both values: when it is off, position and pressure return to 0 together.
    if (latch().load() < 1)
        setValues (0, 0);
}

void P_Slider::paint (juce::Graphics& g)
{
    const float s = scale;
    g.setColour (juce::Colours::black);
    g.drawImage (stripPicture, 0, 0, (int) (36 * s), (int) (130 * s), 0, 0, stripPicture.get().getWidth(), stripPicture.get().getHeight());

    // Both columns scale with the strip, so the pressure lamps stay in their sockets (and on the
    // strip) at every panel scale.
    StripLamps::paintColumn (g, 21.0f * s, s, position().load(), juce::Colour (0xff800000));
    StripLamps::paintColumn (g, 6.0f * s, s, state.stripSentPress.load(), juce::Colour (0xffa3a3a3));
}
