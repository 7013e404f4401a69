#include "librarian/Lib_Manager_Comp.h"

Lib_Manager_Comp::Lib_Manager_Comp (TavrinAudioProcessor* owner)
    : processor (owner)
{
    addAndMakeVisible (closeStrip);
    setSize (500, 620);
}

void Lib_Manager_Comp::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff373535));
    g.setColour (juce::Colour (0xff0a0a0a));
    g.fillRect (0, 4, getWidth(), 20);
}

void Lib_Manager_Comp::resized()
{
    closeStrip.setBounds (getWidth() - 20, 6, 18, 22);
}
