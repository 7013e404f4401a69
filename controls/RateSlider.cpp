#include "controls/RateSlider.h"

RateSlider::RateSlider()
{
    setSize (200, 18);
}

RateSlider::~RateSlider()
{
    stopTimer();
}

float RateSlider::clampValue (int wanted) const
{
    return wanted < 0 ? 0.0f : juce::jmin ((float) wanted, maximum);
}

void RateSlider::setValue (int newValue)
{
    showValue (newValue);
    sendChangeMessage();
}

void RateSlider::showValue (int newValue)
{
    value = clampValue (newValue);
    repaint();
}

void RateSlider::startRepeat (int newStep)
{
    step = newStep;
    startTimer (100);
}

void RateSlider::mouseDown (const juce::MouseEvent& e)
{
    leftPressed = rightPressed = dragging = false;

    // An arrow box steps with the first timer tick, not at once.
    if (e.x < barStart)
    {
        leftPressed = true;
        startRepeat (-1);
    }
    else if (e.x > barEnd)
    {
        rightPressed = true;
        startRepeat (1);
    }
    else
    {
        dragging = true;
    }
}

void RateSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        setValue ((int) ((float) (e.x - barStart) / pixelsPerUnit));
}

void RateSlider::mouseUp (const juce::MouseEvent&)
{
    leftPressed = rightPressed = false;
    stopTimer();
    repaint();
}

void RateSlider::timerCallback()
{
    setValue ((int) (value + (float) step));
}

void RateSlider::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    g.drawImage (facePicture, 0, 0, 200, 18, 0, 0, 200, 18);
    if (leftPressed)
        g.drawImage (pressedPicture, 0, 0, 18, 18, 0, 0, 18, 18);
    if (rightPressed)
        g.drawImage (pressedPicture, barEnd, 0, 18, 18, barEnd, 0, 18, 18);

    // Black covers the part of the bar beyond the value.
    const int filled = (int) (pixelsPerUnit * value);
    g.fillRect (barStart + filled, 1, barWidth - filled, 16);

    g.setColour (juce::Colour (0xfffff2ff));
    g.setFont (juce::Font ("Arial", 13.0f, juce::Font::plain));
    g.drawText (juce::String ((int) value) + " ms", 28, 0, 140, 18, juce::Justification::centred, true);
}
