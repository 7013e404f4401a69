/*
 * Shows and edits one delay value, the entry of the delays array for the current sample rate.
 * Calling setup fills the fields and both controls; a later slider move comes back through
 * changeListenerCallback, which writes the value into the array and notifies the block's own
 * listeners. The sample rate itself is display only.
 */
#include "editor/MIDI_Sync.h"

namespace
{
const juce::Colour textColour (0xfff3f3f3);
}

MIDI_Sync::MIDI_Sync()
{
    sampleRateLabel.setup ("", "Arial", 12.0f);
    sampleRateLabel.setBackground (juce::Colour (0xff282828), juce::Colour (0xff575757));
    sampleRateLabel.setBounds (76, 30, 60, 14);
    addAndMakeVisible (sampleRateLabel);

    delayLabel.setText ("Delay:", juce::dontSendNotification);
    delayLabel.setFont (juce::Font ("Arial", 12.0f, juce::Font::plain));
    delayLabel.setJustificationType (juce::Justification::centredLeft);
    delayLabel.setEditable (false);
    delayLabel.setColour (juce::Label::textColourId, textColour);
    delayLabel.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    delayLabel.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    delayLabel.setBounds (26, 48, 150, 24);
    addAndMakeVisible (delayLabel);

    delaySlider.setBounds (76, 50, 200, 18);
    delaySlider.addChangeListener (this);
    addAndMakeVisible (delaySlider);

    setSize (400, 200);
}

// An index outside the list yields an empty string, as StringArray's operator[] does, so an
// unknown rate leaves the label blank.
juce::String MIDI_Sync::sampleRateName (int index)
{
    static const juce::StringArray names { "44100 Hz", "48000 Hz", "88200 Hz", "96000 Hz", "176400 Hz", "192000 Hz" };
    return names[index];
}

void MIDI_Sync::setup (int newMode, int newBufferRange, int newSampleRateIndex, juce::Array<int> newDelays)
{
    mode = newMode;
    bufferRange = newBufferRange;
    sampleRateIndex = newSampleRateIndex;
    delays = std::move (newDelays);

    sampleRateLabel.setText (sampleRateName (sampleRateIndex));
    // Array's operator[] returns 0 for an index it does not hold, so a missing entry shows as 0.
    // The limit affects only the display: a stored 1500 shows as 1000 and stays 1500 in the array
    // until the slider moves.
    delaySlider.showValue (juce::jlimit (0, 1000, delays[sampleRateIndex]));
}

void MIDI_Sync::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The rate label's clicks mean nothing; an index outside the array has nothing to edit.
    if (source != &delaySlider || ! juce::isPositiveAndBelow (sampleRateIndex, delays.size()))
        return;
    delays.set (sampleRateIndex, delaySlider.getValue());
    // Delivered asynchronously, so the entry has to be in the array already; listeners read it
    // from there.
    sendChangeMessage();
}

void MIDI_Sync::paint (juce::Graphics& g)
{
    g.setColour (textColour);
    g.setFont (juce::Font ("Arial", 12.0f, juce::Font::plain));
    g.drawSingleLineText ("Latency settings:", 20, 14);
    g.drawSingleLineText ("S.Rate: ", 30, 41);
}
