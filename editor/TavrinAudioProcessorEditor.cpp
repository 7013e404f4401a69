#include "editor/TavrinAudioProcessorEditor.h"
#include "engine/TavrinAudioProcessor.h"

namespace
{
constexpr int minWidth = 454;
constexpr int minHeight = 298;
} // namespace

TavrinAudioProcessorEditor::TavrinAudioProcessorEditor (TavrinAudioProcessor& p)
    : juce::AudioProcessorEditor (p), tavrinProcessor (p)
{
    tavrinProcessor.addChangeListener (this);
    setResizable (true, true);
    setResizeLimits (minWidth, minHeight, minWidth * 4, minHeight * 4);
    setSize (minWidth * 2, minHeight * 2);
}

TavrinAudioProcessorEditor::~TavrinAudioProcessorEditor()
{
    tavrinProcessor.removeChangeListener (this);
}

void TavrinAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1c1d20));
}

void TavrinAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*) { repaint(); }
