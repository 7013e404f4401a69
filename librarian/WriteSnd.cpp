/*
 * Lets the user choose a user-bank slot and a name for the program being written. The bank buttons
 * switch the list, a change in the list moves the display to the selected slot, and the name box
 * puts its text on the display. getNameToWrite() takes the name from that display, so the display
 * holds the current choice. Clicks on WRITE and CANCEL are not handled here.
 */
#include "librarian/WriteSnd.h"
#include "engine/MidiCntrState.h"
#include "model/ParDes.h"

namespace
{
constexpr int writeRowHeight = 46;

juce::String padName (const juce::String& text)
{
    return text.substring (0, ProgramFormat::nameLength).paddedRight (' ', ProgramFormat::nameLength);
}

// Wraps a bank number into the user banks: if there are four, bank 5 becomes 1 and bank 2 stays 2.
int userBankOf (int bank)
{
    return bank % SynthBankSet::numUserBanks;
}
}

WriteSnd::WriteSnd (MidiCntrState& engine, int bank, int program, const juce::String& name, int category)
    : owner (engine), programList (&engine)
{
    for (int i = 0; i < numBankButtons; ++i)
    {
        bankButtons[(size_t) i] = std::make_unique<HlvBut> ("BANK U" + juce::String (i + 1), 0);
        bankButtons[(size_t) i]->addListener (this);
    }

    programList.setColumns ({ 50, 140, 100, 0 });
    programList.setDefaultMetrics();
    programList.setDefaultColours();
    programList.scrollBarWidth = 32;
    programList.setMode (HlvGrid::GRID_MODE_BANK, userBankOf (bank));
    programList.addChangeListener (this);
    addAndMakeVisible (programList);

    // The marks come from the bank the program was opened from, not from the user bank shown as
    // destination. They stay empty when the bank number is out of range.
    juce::String arpMark, seqMark;
    {
        const EngineLock::ScopedLockType sl (engine.lock);
        if (juce::isPositiveAndBelow (bank, SynthBankSet::numBanks))
        {
            arpMark = engine.banks[bank].getArpOnTag (program);
            seqMark = engine.banks[bank].getSeqLengthTag (program);
        }
    }
    programDisplay.setProgram (userBankOf (bank), program, category, name, ParDes::getCategoryName (category), arpMark, seqMark);
    addAndMakeVisible (programDisplay);

    for (auto& button : bankButtons)
        addAndMakeVisible (*button);
    for (auto* button : { &writeButton, &cancelButton })
        addAndMakeVisible (*button);
    // layout() later moves the buttons without sizing them.
    for (auto& button : bankButtons)
        button->setup (0, 0, 70, 18, true);
    for (auto* button : { &writeButton, &cancelButton })
        button->setup (0, 0, 70, 18, true);
}

void WriteSnd::layout (int y, int width, int height)
{
    // Dividing before multiplying cuts the list to whole rows: height 600 leaves 520, which holds
    // 11 rows, or 506 pixels. A height under 80 gives 0.
    const int listHeight = juce::jmax (0, (height - 80) / writeRowHeight * writeRowHeight);
    for (int i = 0; i < numBankButtons; ++i)
        bankButtons[(size_t) i]->setTopLeftPosition (102, 80 + 36 * i);
    programDisplay.setPosition (18, 1.0f);
    programDisplay.setVisible (true);
    programList.setBounds (202, 74, 350, listHeight);
    programList.setVisible (true);
    cancelButton.setTopLeftPosition (582, listHeight + 20);
    writeButton.setTopLeftPosition (582, listHeight + 56);
    setBounds (0, y, width, height);
}

void WriteSnd::setProgramName (const juce::String& text)
{
    programName = padName (text);
    programDisplay.setName (text);
    programDisplay.repaint();
}

juce::String WriteSnd::getNameToWrite() const
{
    return padName (programDisplay.getName());
}

void WriteSnd::openNameEditor (const juce::String& name)
{
    // Closing first keeps a single name box, however often this is called.
    closeNameEditor();
    programName = name.substring (0, ProgramFormat::nameLength);
    // The box takes its place from the display at this moment and does not follow later moves, so
    // layout() has to come first.
    nameBox = std::make_unique<RenameCnt> (programDisplay.getX() + 72, programDisplay.getY() + 10, programName.trimEnd());
    addAndMakeVisible (*nameBox);
    nameBox->okButton->addListener (this);
    nameBox->cancelButton->addListener (this);
    nameBoxOpen = true;
}

// Does no harm when no box is open, as openNameEditor() relies on.
void WriteSnd::closeNameEditor()
{
    if (nameBox != nullptr)
        nameBox->setVisible (false);
    nameBox.reset();
    nameBoxOpen = false;
}

// The name box's buttons may delete the box from inside their own release: they allow it.
void WriteSnd::hlvButClicked (HlvBut* button)
{
    for (int i = 0; i < numBankButtons; ++i)
        if (button == bankButtons[(size_t) i].get())
        {
            programList.setMode (HlvGrid::GRID_MODE_BANK, i);
            return;
        }

    if (! nameBoxOpen || nameBox == nullptr)
        return;
    if (button == nameBox->okButton.get())
    {
        // The text must be read before closing, which deletes the editor along with the box.
        setProgramName (nameBox->editor->getText());
        closeNameEditor();
    }
    else if (button == nameBox->cancelButton.get())
    {
        closeNameEditor();
    }
}

void WriteSnd::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Only a selection inside the user banks reaches the display, so the destination shown cannot
    // become another bank through the list.
    if (source != &programList || ! juce::isPositiveAndBelow (programList.selectedBank, SynthBankSet::numUserBanks))
        return;
    programDisplay.setSlot (programList.selectedBank, programList.selectedProgram);
}

void WriteSnd::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff141414));
}
