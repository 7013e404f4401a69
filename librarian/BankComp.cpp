/*
 * Builds the bank view's controls, places them and turns presses into list changes or change
 * messages. The constructor gives the buttons their size and captions; layout() must follow, since
 * it alone sets their positions and the list's bounds. Presses arrive in hlvButClicked() and the
 * switch in changeListenerCallback(). Both store changeCode before sendChangeMessage(), because
 * the message is delivered later and the receiver then reads the code, and for a bank also the
 * list's mode and modeValue, from this object.
 */
#include "librarian/BankComp.h"
#include "controls/PictureCatalogue.h"
#include "model/ParDes.h"

namespace
{
constexpr int bankRowHeight = 46;
constexpr int buttonWidth = 70, bankButtonHeight = 18, buttonPitch = 36;
constexpr int bankColumnX = 102, buttonsTop = 50;
constexpr int categoryColumnX = 582, categoryColumnStep = 78, categoriesPerRow = 4;
constexpr int listX = 202, listWidth = 350;

juce::String bankCaption (int bank)
{
    // The first four indices are U banks and the rest F banks, both numbered from 1: bank 3 gives
    // "BANK U4", bank 4 gives "BANK F1".
    const bool user = bank < BankComp::numBankButtons / 2;
    return juce::String (user ? "BANK U" : "BANK F") + juce::String (user ? bank + 1 : bank - 3);
}

juce::String categoryCaption (int category)
{
    return category == 0 ? juce::String ("-----") : ParDes::getCategoryName (category);
}
}

BankComp::BankComp (MidiCntrState& engine)
    : owner (engine), programList (&engine)
{
    addButton (okButton);
    // The array index is the bank number that hlvButClicked() later stores in modeValue, so the
    // order here must stay.
    for (int i = 0; i < numBankButtons; ++i)
        addButton (*(bankButtons[(size_t) i] = std::make_unique<HlvBut> (bankCaption (i), 0)));
    for (auto* button : { &fileButton, &midiButton, &presetsButton })
        addButton (*button);
    for (int k = 0; k < numCategoryButtons; ++k)
        addButton (*(categoryButtons[(size_t) k] = std::make_unique<HlvBut> (categoryCaption (k), 0)));

    addAndMakeVisible (useLoadedDataSwitch);
    useLoadedDataSwitch.addChangeListener (this);

    programList.setColumns ({ 50, 140, 100, 0 });
    programList.setDefaultMetrics();
    programList.setDefaultColours();
    programList.scrollBarWidth = 32;
    programList.setMode (HlvGrid::GRID_MODE_BANK, 0);
    addAndMakeVisible (programList);

    logoImage = PictureCatalogue::fetch ("InstrumentLogoPicture");
}

void BankComp::addButton (HlvBut& button)
{
    button.setup (0, 0, buttonWidth, bankButtonHeight, true);
    addAndMakeVisible (button);
    button.addListener (this);
}

// Buttons and the switch keep their sizes and only move; the list shows whole rows.
void BankComp::layout (int y, int width, int height)
{
    // The integer division drops a partial row: height 400 leaves 340, which is 7 rows or 322
    // pixels. A height under 15 gives a negative result, which jmax turns into 0 for the list.
    const int listHeight = (height - 60) / bankRowHeight * bankRowHeight;
    for (int i = 0; i < numBankButtons; ++i)
        bankButtons[(size_t) i]->setTopLeftPosition (bankColumnX, buttonsTop + buttonPitch * i);
    fileButton.setTopLeftPosition (202, 20);
    midiButton.setTopLeftPosition (280, 20);
    presetsButton.setTopLeftPosition (358, 20);
    useLoadedDataSwitch.setTopLeftPosition (446, 26);
    // Filled row by row: k = 5 falls in column 1 of row 1, at x 660, y 86.
    for (int k = 0; k < numCategoryButtons; ++k)
        categoryButtons[(size_t) k]->setTopLeftPosition (categoryColumnX + categoryColumnStep * (k % categoriesPerRow),
                                                         buttonsTop + buttonPitch * (k / categoriesPerRow));
    programList.setBounds (listX, buttonsTop, listWidth, juce::jmax (0, listHeight));
    okButton.setTopLeftPosition (categoryColumnX + categoryColumnStep * 3, listHeight + 38);
    setBounds (0, y, width, height);
    repaint();
}

void BankComp::hlvButClicked (HlvBut* button)
{
    for (int k = 0; k < numCategoryButtons; ++k)
        if (button == categoryButtons[(size_t) k].get())
        {
            programList.setMode (HlvGrid::GRID_MODE_CATEGORY, k);
            return;
        }

    for (int i = 0; i < numBankButtons; ++i)
        if (button == bankButtons[(size_t) i].get())
        {
            // The main panel rebuilds the list when it handles the message.
            programList.mode = HlvGrid::GRID_MODE_BANK;
            programList.modeValue = i;
            changeCode = BANKCOMP_SELECT;
            sendChangeMessage();
            return;
        }

    // okButton matches none of these, so pressing it returns without a message.
    if (button == &fileButton)         changeCode = BANKCOMP_FILE;
    else if (button == &midiButton)    changeCode = BANKCOMP_MIDI;
    else if (button == &presetsButton) changeCode = BANKCOMP_PRESETS;
    else                               return;
    sendChangeMessage();
}

void BankComp::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &useLoadedDataSwitch)
        return;
    changeCode = BANKCOMP_USE_LOADED_DATA;
    sendChangeMessage();
}

void BankComp::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff141414));
    g.setColour (juce::Colour (0xbbffffff));
    // Drawing an image uses this opacity, about 73%; the 464 by 84 source area is scaled to fit
    // 278 by 50.
    g.setOpacity (0xbb / 255.0f);
    g.drawImage (logoImage, 596, 350, 278, 50, 0, 0, 464, 84);
}
