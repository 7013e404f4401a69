/*
 * Turns drags and wheel steps into a value from 0 to 127, picks the picture frame for it and
 * passes it to the engine. All mouse handlers go through setValue, which limits the value and,
 * when asked, sends it through sendValue.
 */
#include "controls/WheelCnt.h"
#include "engine/MidiCntrState.h"

namespace
{
constexpr int modulationController = 1;
}

WheelCnt::WheelCnt (MidiCntrState& engine, int initialValue, bool pitchWheel)
    : state (engine), isPitch (pitchWheel)
{
    value = (float) juce::jlimit (0, 127, initialValue);
    // Scales 0-127 to frames 0-34: the centre 64 gives 17.1, cut to frame 17.
    frame = (int) (value * frameFactor);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void WheelCnt::setValue (int newValue, bool send)
{
    const float v = juce::jlimit (minimum, maximum, (float) newValue);
    // An unchanged value is neither sent nor repainted, so releasing a pitch wheel already at 64
    // sends nothing.
    if (v == value)
        return;

    value = v;
    frame = (int) (v * frameFactor);
    if (send)
        sendValue ((int) v);
    repaint();
}

void WheelCnt::sendValue (int v)
{
    const int channel = state.midiChannel.load();
    if (isPitch)
    {
        // Widens 7 bits to the 14-bit pitch bend range: 64 becomes 8192, the MIDI centre.
        state.sendPitchBend (channel, v * 128);
        return;
    }
    state.queueController (state.hostMidiChannel.load(), modulationController, v);
    state.sendControllerToDevice (channel, modulationController, v);
}

void WheelCnt::mouseDown (const juce::MouseEvent& e)
{
    dragStartY = e.y;
    dragStartValue = (int) value;
}

void WheelCnt::mouseDrag (const juce::MouseEvent& e)
{
    // Counted from the press, not the last event: pressed at y 50 with value 64, y 40 gives 74.
    const int v = dragStartValue + dragStartY - e.y;
    if ((float) v != value)
        setValue (v, true);
}

void WheelCnt::mouseUp (const juce::MouseEvent&)
{
    if (isPitch)
        setValue (centre, true);
}

void WheelCnt::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaY > 0.0f)
        setValue ((int) value + 1, true);
    else if (wheel.deltaY < 0.0f)
        setValue ((int) value - 1, true);
}

void WheelCnt::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black);
    g.drawImage (stripPicture, 0, 0, (int) (31 * scale), (int) (112 * scale),
                 frame * frameSpacing, 0, frameWidth, frameHeight);
}
