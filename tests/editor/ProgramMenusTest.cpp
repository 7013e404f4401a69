/*
 * Opens the editor's popup menus with simulated clicks, answers them from the test, and compares
 * the outcome in the engine's edit buffer, its local banks and the messages the test instrument
 * received. A typical test puts a known record into the edit buffer, opens a menu, checks its
 * texts, answers and waits for the effect. Menus and many of their effects arrive through the
 * message loop, so checks follow pumpUntil, or settle where nothing is expected to change. Engine
 * data is read and written under the engine's lock, taken for short scopes that end before
 * messages are pumped again.
 */
#include "tests/librarian/BankPanelFixture.h"
#include "model/ParDes.h"

// The EDIT, FILE and SEND menus of the tab bar, the category and slot menus of the bank view's
// list and the program-select menu of the program display.
class ProgramMenus : public BankPanelFixture
{
protected:
    HlvBut& commandButton (int command)
    {
        for (auto* button : panel->editorPanel->appBar.commandButtons)
            if (button->buttonId == command)
                return *button;
        // A reference has no empty value to return, so a missing button ends the test by exception
        // at the call.
        throw std::runtime_error ("no such command button");
    }

    void setEditBuffer (const juce::Array<juce::uint8>& record)
    {
        const EngineLock::ScopedLockType sl (engine().lock);
        engine().programBank.setEditBuffer (juce::Array<juce::uint8> (record));
    }

    // A right click on a row of the bank view's list, in the name or the category column.
    bool rightClickRow (int row, bool categoryColumn)
    {
        clickRow (bankList(), row, true, categoryColumn ? 250 : 100);
        // The menu opens some time after the click, so the result tells whether it came up.
        // Callers assert it before they read or answer the menu.
        return pumpUntil ([this] { return menus.isMenuOpen(); });
    }

    juce::String localProgramName (int bank, int slot)
    {
        const EngineLock::ScopedLockType sl (engine().lock);
        return engine().banks[bank].getProgramName (slot);
    }

    bool noProgramWasSent() const
    {
        // Size tells a program dump from other SysEx: a saved program is 1176 bytes long, while
        // requests take only a few. The search covers everything still in the instrument's
        // received list.
        for (const auto& r : instrument.getReceived())
            if (r.message.isSysEx() && r.message.getRawDataSize() > 1000)
                return false;
        return true;
    }
};

TEST_F (ProgramMenus, PasteWithAnEmptyClipboardDoesNothing)
{
    const auto before = editBuffer();
    ASSERT_TRUE (openMenu (commandButton (CMD_EDIT)));
    EXPECT_EQ (menus.getItemTexts()[1], "Paste ");
    // Answers count from 1 and item texts from 0, so answer 2 picks the "Paste " entry found at
    // index 1.
    menus.answer (2);
    // There is no change to wait for, so pending work is allowed to finish before the buffer is
    // compared.
    settle();
    EXPECT_EQ (editBuffer(), before);
    EXPECT_FALSE (panel->clipboardValid);
}

TEST_F (ProgramMenus, EditMenuCopiesTheEditBuffer)
{
    setEditBuffer (recordOf (1, "Clip Source"));
    ASSERT_TRUE (openMenu (commandButton (CMD_EDIT)));
    EXPECT_EQ (menus.getItemTexts(), juce::StringArray ({ "Copy Program: Clip Source     ", "Paste ", "", "Voice Parameters " }));
    writeMenuPicture ("program-menu-edit");
    menus.answer (1);
    ASSERT_TRUE (panel->clipboardValid);
    EXPECT_EQ (panel->clipboardProgram->getData(), recordOf (1, "Clip Source"));

    // The menu is opened again because its Paste text now has to name the copied program.
    ASSERT_TRUE (openMenu (commandButton (CMD_EDIT)));
    EXPECT_EQ (menus.getItemTexts()[1], "Paste Clip Source     ");
    menus.dismiss();
}

// The slot menu copies the edit buffer, whatever the clicked slot holds, and pastes into the
// slot; nothing reaches the instrument.
TEST_F (ProgramMenus, CopyAndPasteIntoABankSlot)
{
    setEditBuffer (recordOf (2, "Edited"));
    panel->showBanks (true);
    click (*bankView().bankButtons[1]);
    // The bank switch also replaces the edit buffer, so both the list and the engine must have
    // reached bank 1 before the record is set again.
    ASSERT_TRUE (pumpUntil ([this] { return bankList().modeValue == 1 && engine().currentBank == 1; }));
    setEditBuffer (recordOf (2, "Edited"));  // selecting U2 loaded its program; edit again

    ASSERT_TRUE (rightClickRow (3, false));
    EXPECT_EQ (menus.getItemTexts()[0], "Copy Program: " + localProgramName (1, 3));
    writeMenuPicture ("program-menu-slot");
    menus.answer (1);
    EXPECT_EQ (panel->clipboardProgram->getData(), recordOf (2, "Edited"));

    ASSERT_TRUE (rightClickRow (5, false));
    menus.answer (2);
    settle();
    EXPECT_EQ (localProgram (1, 5), recordOf (2, "Edited"));
    EXPECT_EQ (localProgramName (1, 5), "Edited");
    EXPECT_TRUE (noProgramWasSent());
}

TEST_F (ProgramMenus, TheCategoryMenuSetsASlotsOrTheEditBuffersCategory)
{
    panel->showBanks (true);
    ASSERT_TRUE (rightClickRow (2, true));
    // In the cases checked here an item's index is also its category number: "Pads" stands at
    // index 24 and is stored as 24 in the edit buffer further down.
    ASSERT_EQ (menus.getItems().size(), 26u);
    EXPECT_EQ (menus.getItemTexts()[24], "Pads");
    writeMenuPicture ("program-menu-category");
    menus.choose ("Brass");
    {
        const EngineLock::ScopedLockType sl (engine().lock);
        EXPECT_EQ (engine().banks[0].getProgramCategory (2), 12);
    }

    // Emptied here so that the last check covers only the change made to the edit buffer's
    // category.
    instrument.clearReceived();
    WidgetTestSupport::MouseDriver (panel->editorPanel->programDisplay).click (150.0f, 10.0f);
    ASSERT_TRUE (pumpUntil ([this] { return menus.isMenuOpen(); }));
    menus.choose ("Pads");
    settle();
    // Byte 377 of a program record holds its category.
    EXPECT_EQ (editBuffer()[377], 24);
    EXPECT_EQ (panel->editorPanel->programDisplay.getCategory(), 24);
    EXPECT_TRUE (instrument.getReceived().empty());  // the category has no NRPN
}

TEST_F (ProgramMenus, ProgramSelectChoosesBankAndProgramOnTheInstrument)
{
    // Program 40 of bank 0 is the starting point. Choosing only a bank must keep the 40, which is
    // why the instrument is expected at bank 2, program 40.
    engine().setProgramLocation (-1, 0, 40);
    WidgetTestSupport::MouseDriver (panel->editorPanel->programDisplay).click (30.0f, 10.0f);
    ASSERT_TRUE (pumpUntil ([this] { return menus.isMenuOpen(); }));
    const auto& items = menus.getItems();
    // Four banks come first, then one more item, then the 99 programs of the bank. Index 2 is
    // therefore "User Bank 3", and index 5 is program 0.
    ASSERT_EQ (items.size(), 4u + 1u + 99u);
    EXPECT_TRUE (items[0].ticked);
    EXPECT_EQ (items[2].text, "User Bank 3");
    EXPECT_EQ (items[5].text, localProgramName (0, 0));
    writeMenuPicture ("program-menu-select");
    menus.choose ("User Bank 3");

    ASSERT_TRUE (pumpUntil ([this] { return instrument.getCurrentBank() == 2 && instrument.getCurrentProgram() == 40; }));
    EXPECT_EQ (editBuffer(), localProgram (2, 40));
}

// SEND leaves the chosen program in the edit buffer and sends it to the instrument's edit buffer.
TEST_F (ProgramMenus, SendShowsTheHostProgramAndSendsTheEditBuffer)
{
    // Set to -1 so that the 0 found after opening shows that opening the menu already selects the
    // first host program, before anything is answered.
    engine().hostProgram = -1;
    setEditBuffer (recordOf (5, "To Send"));
    ASSERT_TRUE (openMenu (commandButton (CMD_SEND)));
    EXPECT_EQ (engine().hostProgram, 0);
    // The lambda limits the lock to reading the name, so it is free again before the menu is
    // answered.
    EXPECT_EQ (menus.getItemTexts()[1], "FX Bank Preset: " + [this] { const EngineLock::ScopedLockType sl (engine().lock); return engine().programBank.getProgramName (0); }());
    writeMenuPicture ("program-menu-send");
    menus.answer (1);
    ASSERT_TRUE (pumpUntil ([this] { return instrument.getEditBuffer() == recordOf (5, "To Send"); }));

    // The second answer takes host program 0 instead: it replaces the edit buffer, and the
    // instrument must receive that same record.
    ASSERT_TRUE (openMenu (commandButton (CMD_SEND)));
    menus.answer (2);
    juce::Array<juce::uint8> hostProgram;
    {
        const EngineLock::ScopedLockType sl (engine().lock);
        hostProgram = engine().programBank.getProgram (0);
    }
    EXPECT_EQ (editBuffer(), hostProgram);
    ASSERT_TRUE (pumpUntil ([&] { return instrument.getEditBuffer() == hostProgram; }));
}

// Single-program files: saved as one edit-buffer dump, loaded back into the edit buffer or a
// slot; a file whose first message is no program leaves everything as it was.
TEST_F (ProgramMenus, ProgramFilesSaveAndLoadBack)
{
    setEditBuffer (recordOf (6, "Saved Prog"));
    ASSERT_TRUE (openMenu (commandButton (CMD_FILE)));
    EXPECT_EQ (menus.getItemTexts(), juce::StringArray ({ "Load Single Program", "Save Saved Prog      ", "", "About" }));
    writeMenuPicture ("program-menu-file");
    menus.answer (2);
    ASSERT_TRUE (files.isOpen());
    EXPECT_EQ (files.request.title, "Save Pro 2 Program");
    const auto saved = scratchFile ("saved-program.p_2p");
    files.answer (saved);
    ASSERT_EQ (saved.getSize(), 1176);

    const auto foreign = scratchFile ("foreign-program.syx");
    // Two complete SysEx messages, six and five bytes long. Only the second starts with the 01 2C
    // header of the instrument's own messages, so the first one is what makes the load fail.
    const juce::uint8 notAProgram[] { 0xf0, 0x43, 0x10, 0x01, 0x02, 0xf7, 0xf0, 0x01, 0x2c, 0x03, 0xf7 };
    foreign.replaceWithData (notAProgram, sizeof (notAProgram));

    setEditBuffer (recordOf (7, "Other"));
    // Three ways to load nothing: a file with the wrong content, a path that does not exist, and
    // the empty File that a cancelled chooser gives.
    for (const auto& file : { foreign, scratchFile ("missing.p_2p"), juce::File() })
    {
        ASSERT_TRUE (openMenu (commandButton (CMD_FILE)));
        menus.answer (1);
        files.answer (file);
        settle();
        EXPECT_EQ (editBuffer(), recordOf (7, "Other")) << file.getFullPathName();
    }

    ASSERT_TRUE (openMenu (commandButton (CMD_FILE)));
    menus.answer (1);
    EXPECT_EQ (files.request.title, "Load Single Pro 2 Program");
    files.answer (saved);
    ASSERT_TRUE (pumpUntil ([this] { return editBuffer() == recordOf (6, "Saved Prog"); }));

    panel->showBanks (true);
    ASSERT_TRUE (rightClickRow (4, false));
    menus.answer (4);
    files.answer (saved);
    // Compared without pumping first, so loading into a slot has to be complete when the file
    // answer returns.
    EXPECT_EQ (localProgram (0, 4), recordOf (6, "Saved Prog"));
    EXPECT_TRUE (noProgramWasSent());
}
