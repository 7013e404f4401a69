#include "librarian/WriteSnd.h"
#include "engine/MidiCntrState.h"
#include "model/ParDes.h"

WriteSnd::WriteSnd (MidiCntrState& engine, int bank, int program, const juce::String& name, int category)
    : owner (engine), programList (&engine)
{
    programList.setColumns ({ 50, 140, 100, 0 });
    programList.setDefaultMetrics();
    programList.setDefaultColours();
    programList.scrollBarWidth = 32;
    programList.setMode (HlvGrid::GRID_MODE_BANK, bank);
    addAndMakeVisible (programList);

    programDisplay.setProgram (bank, program, category, name, ParDes::getCategoryName (category), {}, {});
    addAndMakeVisible (programDisplay);

    for (auto* button : { &writeButton, &cancelButton })
    {
        button->setup (0, 0, 70, 18, true);
        addAndMakeVisible (button);
    }
}

void WriteSnd::layout (int y, int width, int height)
{
    const int listHeight = (height - 80) / 46 * 46;
    programDisplay.setTopLeftPosition (202, 18);
    programList.setBounds (202, 74, 350, listHeight);
    cancelButton.setTopLeftPosition (582, listHeight + 20);
    writeButton.setTopLeftPosition (582, listHeight + 56);
    setBounds (0, y, width, height);
}

void WriteSnd::openNameEditor (const juce::String&) {}

void WriteSnd::hlvButClicked (HlvBut*) {}

void WriteSnd::changeListenerCallback (juce::ChangeBroadcaster*) {}

void WriteSnd::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff141414));
}
