/*
 * Drives the bank panel's write dialog by clicks and checks where the program ends up. openAt puts
 * an edited program and a current slot into the engine and clicks the write command; a test then
 * picks a slot, name or category and presses WRITE or cancel. A write is checked in the
 * instrument's slot, the local bank and the engine's current location. Banks and programs count
 * from 0 in code and from 1 in the display's text.
 */
#include "tests/librarian/BankPanelFixture.h"
#include "model/ParDes.h"

class WriteDialog : public BankPanelFixture
{
protected:
    WriteSnd& dialog() { return *panel->writeDialog; }
    LCD_Comp& display() { return dialog().programDisplay; }

    // A failed ASSERT in here returns from openAt only, so the calling test still runs on.
    void openAt (int bank, int program, const juce::Array<juce::uint8>& edited)
    {
        {
            // The inner braces release the engine's lock before the click that opens the dialog.
            const EngineLock::ScopedLockType sl (engine().lock);
            engine().setProgramLocation (-1, bank, program);
            engine().programBank.setEditBuffer (juce::Array<juce::uint8> (edited));
        }
        click (*panel->editorPanel->appBar.commandButtons[writeCommandIndex()]);
        ASSERT_TRUE (panel->writeDialogShown);
        ASSERT_NE (panel->writeDialog, nullptr);
    }

    // Looked up by id, so the order of the buttons may change; -1 when no button has it.
    int writeCommandIndex()
    {
        auto& buttons = panel->editorPanel->appBar.commandButtons;
        for (int i = 0; i < buttons.size(); ++i)
            if (buttons[i]->buttonId == CMD_WRITE)
                return i;
        return -1;
    }

    // A press in one of the display's zones, as the user clicks it.
    void clickDisplay (float x, float y)
    {
        WidgetTestSupport::MouseDriver (display()).click (x, y);
        settle();
    }

    // Fills all 16 name bytes, 378 to 393, padding with spaces: "Pad1" is followed by twelve. The
    // record comes by value, so the caller's stays as it was.
    static juce::Array<juce::uint8> withNameAndCategory (juce::Array<juce::uint8> record, const juce::String& name, int category)
    {
        for (int c = 0; c < 16; ++c)
            record.set (378 + c, (juce::uint8) (c < name.length() ? name[c] : ' '));
        record.set (377, (juce::uint8) category);
        return record;
    }
};

TEST_F (WriteDialog, OpensOnTheCurrentSlotWithTheEditedProgramsNameAndCategory)
{
    openAt (1, 12, withNameAndCategory (recordOf (1), "Edited Lead", 5));
    EXPECT_EQ (dialog().programList.modeValue, 1);
    EXPECT_EQ (dialog().programList.selectedRow, 12);
    EXPECT_EQ (display().getSlotText(), "U2 P 13");
    EXPECT_EQ (display().getName().trimEnd(), "Edited Lead");
    EXPECT_EQ (display().getCategory(), 5);
    EXPECT_EQ (dialog().getY(), panel->getTabBarHeight());
}

// The slot, the name box and the category menu, then WRITE: the instrument's slot holds the
// edited program with the new name and category, and so does the local bank.
TEST_F (WriteDialog, WriteSendsTheProgramToTheChosenSlot)
{
    const auto edited = withNameAndCategory (recordOf (2), "Before", 3);
    openAt (0, 0, edited);

    click (*dialog().bankButtons[3]);
    dialog().programList.setTopRow (40);
    // The click counts rows from the first visible one, so the subtraction hits row 40 wherever
    // the scrolling stopped.
    clickRow (dialog().programList, 40 - dialog().programList.firstVisibleRow);
    settle();
    EXPECT_EQ (display().getBank(), 3);
    EXPECT_EQ (display().getProgram(), 40);
    // Choosing another slot keeps the edited program's name and does not take over that of the
    // slot.
    EXPECT_EQ (display().getName().trimEnd(), "Before");

    clickDisplay (60.0f, 32.0f);  // the name
    ASSERT_TRUE (dialog().nameBoxOpen);
    dialog().nameBox->editor->setText ("Pad1");
    click (*dialog().nameBox->okButton);
    EXPECT_FALSE (dialog().nameBoxOpen);
    // The dialog keeps the name padded to the record's 16 characters, while the display gives it
    // as typed.
    EXPECT_EQ (dialog().programName, "Pad1            ");
    EXPECT_EQ (display().getName(), "Pad1");

    clickDisplay (150.0f, 10.0f);  // the category
    ASSERT_TRUE (menus.isMenuOpen());
    menus.choose ("Pads");
    EXPECT_EQ (display().getCategory(), 24);
    writePicture ("write-dialog");

    click (dialog().writeButton);
    EXPECT_FALSE (panel->writeDialogShown);
    // The panel has dropped the dialog by now, so dialog() and display() must not be used from
    // here on.
    EXPECT_EQ (panel->writeDialog, nullptr);
    const auto expected = withNameAndCategory (edited, "Pad1", 24);
    // The instrument need not hold the program when the click returns, so its slot is polled.
    ASSERT_TRUE (pumpUntil ([&] { return instrument.getProgram (3, 40) == expected; }));
    EXPECT_EQ (localProgram (3, 40), expected);
    EXPECT_EQ (engine().currentBank, 3);
    EXPECT_EQ (engine().currentProgram, 40);

    panel->showBanks (true);
    EXPECT_EQ (bankList().getSlotLabel (bankList().selectedRow), "U4 P 41");
    const EngineLock::ScopedLockType sl (engine().lock);
    EXPECT_EQ (engine().banks[3].getProgramName (40), "Pad1");
    EXPECT_EQ (engine().banks[3].getProgramCategory (40), 24);
}

// Factory banks are read-only on the instrument: opened on a factory bank, the dialog shows the
// user bank of the same number, so the highlighted row and a clicked row are the slot written.
TEST_F (WriteDialog, AFactoryBankCurrentShowsTheUserBankThatIsWritten)
{
    const auto factoryBefore = localProgram (5, 6);
    openAt (5, 6, recordOf (3, "From Factory"));
    // Factory banks follow the four user banks, so bank 5 maps to 5 - 4 = 1, shown as U2.
    EXPECT_EQ (dialog().programList.modeValue, 1);
    EXPECT_EQ (dialog().programList.selectedRow, 6);
    EXPECT_EQ (dialog().programList.getSlotLabel (dialog().programList.selectedRow), "U2 P 7");
    EXPECT_EQ (display().getSlotText(), "U2 P 7");
    writePicture ("write-dialog-factory-bank-current");

    clickRow (dialog().programList, 9 - dialog().programList.firstVisibleRow);
    settle();
    EXPECT_EQ (dialog().programList.getSlotLabel (dialog().programList.selectedRow), "U2 P 10");
    EXPECT_EQ (display().getSlotText(), "U2 P 10");

    click (dialog().writeButton);
    ASSERT_TRUE (pumpUntil ([this] { return instrument.getProgram (1, 9) == recordOf (3, "From Factory"); }));
    EXPECT_EQ (localProgram (1, 9), recordOf (3, "From Factory"));
    // The slot the dialog was opened from keeps its program; only the user slot was written.
    EXPECT_EQ (localProgram (5, 6), factoryBefore);
    EXPECT_EQ (engine().currentBank, 1);
    EXPECT_EQ (engine().currentProgram, 9);
}

TEST_F (WriteDialog, CancelAndTheNameBoxCancelChangeNothing)
{
    openAt (2, 3, recordOf (4, "Keep Me"));
    clickDisplay (60.0f, 32.0f);
    dialog().nameBox->editor->setText ("Other");
    click (*dialog().nameBox->cancelButton);
    EXPECT_EQ (display().getName().trimEnd(), "Keep Me");

    const auto before = localProgram (2, 3);
    click (dialog().cancelButton);
    EXPECT_FALSE (panel->writeDialogShown);
    settle();
    EXPECT_EQ (localProgram (2, 3), before);
    // An unchanged local slot would not reveal a program sent to the instrument, so the sysex
    // traffic is checked as well.
    EXPECT_TRUE (sysexReceived().empty());
}
