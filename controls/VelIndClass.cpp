/*
 * Shows a key velocity as a bar and a number and lets the mouse change it. A press decides whether
 * the following drag counts, and an armed drag goes through setVelocity, which updates the shown
 * value and the engine's keyVelocity together.
 */
#include "controls/VelIndClass.h"
#include "controls/CaptionText.h"
#include "controls/ScaledBounds.h"
#include "engine/MidiCntrState.h"

VelIndClass::VelIndClass (MidiCntrState& engine) : state (engine)
{
    setSize (70, 118);
}

void VelIndClass::setVelocity (int v)
{
    // Limiting comes before the comparison, so a drag beyond either end changes nothing further.
    // As velocity starts at -1, the first call gets through even with 0.
    v = juce::jlimit (0, 127, v);
    if (v == velocity)
        return;

    velocity = v;
    state.keyVelocity = v;
    repaint (0, (int) (16 * scale), (int) (60 * scale), (int) (102 * scale));
}

void VelIndClass::setScale (float s)
{
    scale = s;
    setBounds (scaledBounds (baseBounds.toFloat(), s));
}

void VelIndClass::mouseDown (const juce::MouseEvent& e)
{
    dragArmed = (float) e.x < 40.0f * scale;
}

void VelIndClass::mouseDrag (const juce::MouseEvent& e)
{
    // y grows downwards, so y 27 gives velocity 100.
    if (dragArmed)
        setVelocity (127 - e.y);
}

void VelIndClass::paint (juce::Graphics& g)
{
    const float s = scale;
    g.setColour (juce::Colours::black);
    g.drawImage (valueBoxPicture, (int) (26 * s), (int) (16 * s), (int) (27 * s), (int) (13 * s), 0, 0, 27, 13);

    const juce::Rectangle<float> bar (0.0f, 16.0f * s, 15.0f * s, 103.0f * s);
    const float corner = 3.0f * s;
    g.setColour (juce::Colour (0x66374c53));
    g.fillRoundedRectangle (bar, corner);
    g.setColour (juce::Colour (0xff101010));
    // The dark part covers the bar from the top: velocity 127 gives it no height, velocity 0 the
    // full 103 * s. The initial -1 counts as 0.
    g.fillRoundedRectangle (bar.withHeight ((float) (127 - juce::jmax (0, velocity)) * 103.0f * s / 127.0f), corner);
    g.setColour (juce::Colour (0xff4d5051));
    g.drawRoundedRectangle (bar, corner, 1.6f * s);

    g.setColour (juce::Colour (0xff76bdd2));
    g.setFont (juce::Font ("Arial", 11.0f * s, juce::Font::plain));
    g.drawText (juce::String (velocity), (int) (26 * s), (int) (16 * s), (int) (25 * s), (int) (13 * s), juce::Justification::centred, true);

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font ("Arial", 10.0f * s, juce::Font::plain));
    CaptionText::draw (g, "Note Velocity", { 0, 0, (int) (80 * s), (int) (13 * s) }, juce::Justification::centredLeft);
}
