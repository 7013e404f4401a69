/*
 * Clicks through the bank view against the simulated instrument, then checks the list's rows, the
 * engine's current slot, the edit buffer and what the instrument received. The two helpers below
 * turn banks and list rows into the same numbers, bank * 99 + slot, so that a whole filtered list
 * can be compared at once. Effects that take a moment are waited for with pumpUntil; where nothing
 * should happen, settle runs before most of those checks, so that a late effect would be seen.
 * Code here that touches the banks directly holds the engine's lock.
 */
#include "tests/librarian/BankPanelFixture.h"

using BankView = BankPanelFixture;

namespace
{
// The user-bank programs of one category, in bank and slot order.
juce::Array<int> categoryEntries (MidiCntrState& engine, int category)
{
    juce::Array<int> entries;
    // Held for the whole walk, so the result describes one state of the four banks.
    const EngineLock::ScopedLockType sl (engine.lock);
    // Banks 0 to 3 are the user banks. Bank 1, slot 7 becomes 1 * 99 + 7 = 106.
    for (int bank = 0; bank < 4; ++bank)
        for (int slot = 0; slot < 99; ++slot)
            if (engine.banks[bank].getProgramCategory (slot) == category)
                entries.add (bank * 99 + slot);
    return entries;
}

// Gives the shown rows in the form categoryEntries uses, in row order, so comparing the two also
// checks the sorting.
juce::Array<int> listEntries (const HlvGrid& list)
{
    juce::Array<int> entries;
    for (int row = 0; row < list.rowCount; ++row)
        entries.add (list.entryBanks[row] * 99 + list.entryPrograms[row]);
    return entries;
}
}

TEST_F (BankView, OpensOnTheCurrentSlotWithTheLastPageFullAndHidesBackToThePanel)
{
    // Taken before the view opens, because opening shrinks the editor panel to the height of its
    // tab bar; closing has to bring this height back.
    const int panelHeight = panel->editorPanel->getHeight();
    engine().setProgramLocation (-1, 5, 97);
    panel->handleCommand (CMD_BANKS);

    ASSERT_TRUE (panel->bankViewShown);
    EXPECT_TRUE (bankView().isVisible());
    EXPECT_EQ (bankList().mode, HlvGrid::GRID_MODE_BANK);
    EXPECT_EQ (bankList().modeValue, 5);
    EXPECT_EQ (bankList().rowCount, 99);
    EXPECT_EQ (bankList().selectedRow, 97);
    // Slot 97 is the last but one. Put at the top it would leave a nearly empty page, so the list
    // stops where its last visible row is row 98.
    EXPECT_EQ (bankList().firstVisibleRow + bankList().getVisibleRows(), 99);
    EXPECT_EQ (panel->editorPanel->getHeight(), panel->getTabBarHeight());
    EXPECT_EQ (bankView().getY(), panel->getTabBarHeight());
    writePicture ("bank-view-bank-mode");

    click (bankView().okButton);
    ASSERT_TRUE (pumpUntil ([this] { return ! panel->bankViewShown; }));
    EXPECT_FALSE (bankView().isVisible());
    // The closed view is parked outside the panel: 10 pixels wide at x -20, it ends at -10.
    EXPECT_EQ (bankView().getBounds(), juce::Rectangle<int> (-20, panel->getTabBarHeight(), 10, 10));
    EXPECT_EQ (panel->editorPanel->getHeight(), panelHeight);
}

// Category buttons filter the user banks only and change neither the selection nor the instrument.
TEST_F (BankView, CategoryButtonsListOneCategoryOfTheUserBanks)
{
    panel->showBanks (true);
    {
        // Slot 98 of bank 3 is the last user slot of all, so a walk that stops too early would
        // miss it.
        const EngineLock::ScopedLockType sl (engine().lock);
        engine().banks[1].setProgramCategory (7, 24);
        engine().banks[3].setProgramCategory (98, 24);
        engine().banks[5].setProgramCategory (0, 24);  // a factory program never shows
    }

    struct Case { int button; int category; };
    // Category 0 is a category like the others, not a request for the whole list. Coming second,
    // it also shows that a new choice replaces the earlier rows.
    for (auto c : { Case { 24, 24 }, Case { 0, 0 } })
    {
        const auto expected = categoryEntries (engine(), c.category);
        click (*bankView().categoryButtons[(size_t) c.button]);
        EXPECT_EQ (bankList().mode, HlvGrid::GRID_MODE_CATEGORY);
        EXPECT_EQ (listEntries (bankList()), expected) << "category " << c.category;
    }
    // Entry 106 was set above, so the expected list cannot be empty and the comparison in the loop
    // means something.
    EXPECT_TRUE (categoryEntries (engine(), 24).contains (1 * 99 + 7));
    EXPECT_FALSE (listEntries (bankList()).contains (5 * 99));

    click (*bankView().categoryButtons[24]);
    writePicture ("bank-view-category-mode");
    {
        // Moves the user programs of category 25 to category 0, so that the button has nothing to
        // list whatever the banks started with.
        const EngineLock::ScopedLockType sl (engine().lock);
        for (int bank = 0; bank < 4; ++bank)
            for (int slot = 0; slot < 99; ++slot)
                if (engine().banks[bank].getProgramCategory (slot) == 25)
                    engine().banks[bank].setProgramCategory (slot, 0);
    }
    click (*bankView().categoryButtons[25]);
    EXPECT_EQ (bankList().rowCount, 0);

    settle();
    EXPECT_EQ (engine().currentBank, 0);
    EXPECT_EQ (engine().currentProgram, 0);
    EXPECT_TRUE (instrument.getReceived().empty());
}

TEST_F (BankView, ABankButtonReturnsToTheBankAndSelectsTheSameProgramNumberThere)
{
    // Program 40 is chosen in bank 0. The category click in between must not disturb it, so that
    // bank button 2 arrives at slot 40 of bank 2.
    engine().setProgramLocation (-1, 0, 40);
    panel->showBanks (true);
    click (*bankView().categoryButtons[3]);
    click (*bankView().bankButtons[2]);

    ASSERT_TRUE (pumpUntil ([this] { return instrument.getReceived().size() >= 2; }));
    EXPECT_EQ (bankList().mode, HlvGrid::GRID_MODE_BANK);
    EXPECT_EQ (bankList().modeValue, 2);
    EXPECT_EQ (engine().currentBank, 2);
    EXPECT_EQ (engine().currentProgram, 40);
    EXPECT_EQ (instrument.getCurrentBank(), 2);
    EXPECT_EQ (instrument.getCurrentProgram(), 40);
    EXPECT_EQ (editBuffer(), localProgram (2, 40));
}

// A row click selects the program on the instrument; with "Use Loaded Data" it loads the local
// program into the edit buffer and sends nothing.
TEST_F (BankView, ARowClickSelectsOnTheInstrumentOrLoadsTheLocalProgram)
{
    panel->showBanks (true);
    click (*bankView().bankButtons[1]);
    ASSERT_TRUE (pumpUntil ([this] { return instrument.getReceived().size() >= 2; }));
    // The bank button's own messages are waited for and dropped before the row click is tried.
    instrument.clearReceived();

    clickRow (bankList(), 3);
    ASSERT_TRUE (pumpUntil ([this] { return instrument.getCurrentProgram() == 3; }));
    EXPECT_EQ (instrument.getCurrentBank(), 1);
    EXPECT_EQ (engine().currentProgram, 3);

    // A program put only into the local bank: finding it in the edit buffer proves that it did not
    // come from the instrument.
    const auto local = recordOf (11, "Local Only");
    {
        const EngineLock::ScopedLockType sl (engine().lock);
        engine().banks[1].setProgram (5, juce::Array<juce::uint8> (local));
    }
    click (bankView().useLoadedDataSwitch);
    ASSERT_TRUE (pumpUntil ([this] { return engine().useLoadedData; }));
    // Cleared after the switch has reached the engine, so the check for no messages at the end
    // concerns the row click.
    instrument.clearReceived();

    clickRow (bankList(), 5);
    ASSERT_TRUE (pumpUntil ([&] { return editBuffer() == local; }));
    EXPECT_EQ (engine().currentProgram, 5);
    EXPECT_TRUE (pumpUntil ([this] { return panel->editorPanel->programDisplay.getName().trimEnd() == "Local Only"; }));
    EXPECT_TRUE (instrument.getReceived().empty());
}

TEST_F (BankView, OkAndBanksDoNothingWhileTheWriteDialogIsOpen)
{
    panel->showBanks (true);
    panel->handleCommand (CMD_WRITE);
    ASSERT_TRUE (panel->writeDialogShown);

    click (bankView().okButton);
    // Closing by OK takes a moment in the first test too, so a wrong close gets time to happen
    // before the checks.
    settle();
    panel->handleCommand (CMD_BANKS);
    EXPECT_TRUE (panel->bankViewShown);
    EXPECT_TRUE (panel->writeDialogShown);
}
