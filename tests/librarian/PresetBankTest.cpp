/*
 * Drives a Plugin_Bank page the way a user would, with simulated clicks on its buttons, list rows
 * and dialogs, and checks what ends up in the engine. Menus and file choosers are answered through
 * the fixture's menus and files objects, so a test presses a button, picks an item, then supplies
 * a file. Results are read as raw bytes from the bank slots, the edit buffer and the saved state,
 * plus the engine's hostProgram number. Those three are separate pieces of state, and many checks
 * turn on which of them an action may change.
 */
#include "librarian/Plugin_Bank.h"
#include "model/HostStateBlock.h"
#include "tests/librarian/LibrarianTestSupport.h"

// Call openPage first: button, dialog and clickRow dereference page unchecked. bankState needs
// only the processor and also works without a page.
class PresetBankTest : public LibrarianFixture
{
protected:
    Plugin_Bank& openPage()
    {
        page = std::make_unique<Plugin_Bank> (processor.get());
        page->setBounds (0, 50, 1000, 528);
        return *page;
    }

    LibBut& button (int id) { return *page->getButton (id); }
    TextInputCont& dialog() { return *page->textDialog; }
    // The pointer is tested first because the page may not have a dialog yet; a closed dialog can
    // still exist, so visibility counts too.
    bool dialogOpen() { return page->textDialog != nullptr && dialog().isVisible(); }
    // Rows are 34 pixels apart and the click lands 10 pixels into the row, so row 4 is hit at y =
    // 146.
    void clickRow (int row, bool right = false, float x = 100)
    {
        WidgetTestSupport::MouseDriver (page->presetList).click (x, (float) row * 34 + 10, right);
    }

    juce::MemoryBlock bankState()
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        return block;
    }

    // The 99 slots of a bank block, without the current program and its number after them.
    static juce::MemoryBlock programsOf (const juce::MemoryBlock& bankBlock)
    {
        return { bankBlock.getData(), (size_t) (HostStateBlock::bankTagSize + HostStateBlock::bankProgramsSize) };
    }

    // A failed ASSERT leaves only this helper: the item is then not chosen, but the calling test
    // runs on.
    void choose (int buttonId, const juce::String& item)
    {
        press (button (buttonId));
        ASSERT_TRUE (menus.isMenuOpen());
        menus.choose (item);
    }

    // Being a member of the derived class, the page is destroyed before the members of
    // LibrarianFixture.
    std::unique_ptr<Plugin_Bank> page;
};

TEST_F (PresetBankTest, PresetAndBankFilesRoundTripIntoASecondInstance)
{
    openPage();
    storeEdits();
    clickRow (4);
    setEditBuffer (makeRecord (9, "Edited four", 3));

    choose (LIBBUT_SAVE, "Save Preset Bank as");
    EXPECT_EQ (files.request.title, "Save FX Preset Bank");
    EXPECT_EQ (files.request.initialFile.getFileName(), "Pro 2 Preset Bank");
    files.answer (tempFile ("bank"));
    // The chooser was answered with "bank", without an extension, yet the file must appear with
    // .fxb added.
    const auto bankFile = tempFile ("bank.fxb");
    // 24 bytes of tag, 99 slots and the current program at 1024 bytes each, then one byte for the
    // program number: 102425 in total.
    ASSERT_EQ (readFile (bankFile).getSize(), (size_t) (24 + 100 * 1024 + 1));
    const auto firstState = bankState();
    juce::String slotName;
    {
        const EngineLock::ScopedLockType sl (engine().lock);
        // Read before the menu opens, because slot 4 holds the edit by the end of the preset save
        // and may then carry another name.
        slotName = engine().programBank.getProgramName (4).trimEnd();
    }

    press (button (LIBBUT_SAVE));
    const auto texts = menus.getItemTexts();
    ASSERT_EQ (texts.size(), 2);
    // Answered by id, since the item's text contains the slot name.
    menus.answer (Plugin_Bank::PRESETMENU_SAVE_PRESET);
    EXPECT_EQ (files.request.title, "Save FX Preset");
    files.answer (tempFile ("one"));
    const auto presetFile = tempFile ("one.fxp");
    const auto preset = readFile (presetFile);
    ASSERT_EQ (preset.getSize(), (size_t) 1052);
    EXPECT_EQ (slot (4), bytesOf (makeRecord (9, "Edited four", 3)));  // the edit was stored first
    EXPECT_EQ (texts[0], "Save " + slotName + " Preset as");

    // A second instance takes both files through its own page.
    page.reset();
    processor = std::make_unique<TavrinAudioProcessor>();
    openPage();
    choose (LIBBUT_LOAD_PRESETS, "Load Preset Bank File");
    EXPECT_EQ (files.request.title, "Load FX Preset Bank");
    files.answer (bankFile);
    EXPECT_EQ (programsOf (bankState()), programsOf (firstState));

    {
        const EngineLock::ScopedLockType sl (engine().lock);
        // Slot 7 differs from slot 4, where the preset came from, so the check below proves that
        // the receiving instance's current slot decides the target.
        engine().hostProgram = 7;
    }
    choose (LIBBUT_LOAD_PRESETS, "Load Single Preset File");
    files.answer (presetFile);
    EXPECT_EQ (slot (7), bytesOf (makeRecord (9, "Edited four", 3)));
    EXPECT_EQ (editBuffer(), slot (7));
}

// A preset bank file fills the slots only: an edit not stored in its slot and the current program
// number stay, whatever current program the file was saved with.
TEST_F (PresetBankTest, LoadingAPresetBankFileKeepsTheEditAndTheCurrentProgram)
{
    {
        const EngineLock::ScopedLockType sl (engine().lock);
        // The saved state gets an edit buffer unlike slot 2 and program number 2. Both differ from
        // what the second instance holds, so taking either from the file would show up below.
        engine().programBank.setProgram (2, bytesOf (makeRecord (4, "Slot two", 2)));
        engine().programBank.setEditBuffer (bytesOf (makeRecord (1, "Basic Program", 1)));
        engine().hostProgram = 2;
    }
    const auto saved = bankState();
    const auto bankFile = tempFile ("saved.fxb");
    writeFile (bankFile, saved);

    processor = std::make_unique<TavrinAudioProcessor>();
    openPage();
    {
        const EngineLock::ScopedLockType sl (engine().lock);
        engine().hostProgram = 7;
    }
    setEditBuffer (makeRecord (6, "Unsaved edit", 5));
    choose (LIBBUT_LOAD_PRESETS, "Load Preset Bank File");
    files.answer (bankFile);

    EXPECT_FALSE (dialogOpen());
    // Only the slots are compared; the current program and number after them are meant to differ
    // here.
    EXPECT_EQ (programsOf (bankState()), programsOf (saved));
    EXPECT_EQ (slot (2), bytesOf (makeRecord (4, "Slot two", 2)));
    EXPECT_EQ (editBuffer(), bytesOf (makeRecord (6, "Unsaved edit", 5)));
    EXPECT_EQ (engine().hostProgram, 7);
}

// Files of the other kind, a host's own preset container and cut files are refused whole.
TEST_F (PresetBankTest, ForeignOrCutPresetFilesAreRefusedWithANotice)
{
    openPage();
    juce::MemoryBlock program, bank;
    HostStateBlock::writeProgramState (program, bytesOf (makeRecord (1, "P")));
    processor->getStateInformation (bank);
    // The length is given because the zero bytes would end a plain C string after four characters.
    // A complete valid preset follows the 12 bytes, so a loader that searched past the start of
    // the file would wrongly accept it.
    juce::MemoryBlock hostContainer ("CcnK\0\0\0\0FxCh", 12);
    hostContainer.append (program.getData(), program.getSize());

    struct Case { const char* what; const char* item; juce::MemoryBlock bytes; };
    // The cut preset lacks just the last of its 1052 bytes, and the cut bank stops after 98 of the
    // 99 slots.
    const Case cases[] = {
        { "bank file as preset", "Load Single Preset File", bank },
        { "preset file as bank", "Load Preset Bank File", program },
        { "host container", "Load Single Preset File", hostContainer },
        { "cut preset", "Load Single Preset File", juce::MemoryBlock (program.getData(), 1051) },
        { "cut bank", "Load Preset Bank File", juce::MemoryBlock (bank.getData(), 24 + 98 * 1024) },
        { "empty file", "Load Preset Bank File", {} },
    };
    for (auto& c : cases)
    {
        // The snapshot covers slots, current program and number, so a partial load before the
        // refusal would be noticed.
        const auto before = bankState();
        const auto edit = editBuffer();
        const auto file = tempFile ("case.bin");
        writeFile (file, c.bytes);
        choose (LIBBUT_LOAD_PRESETS, c.item);
        files.answer (file);
        EXPECT_EQ (bankState(), before) << c.what;
        EXPECT_EQ (editBuffer(), edit) << c.what;
        ASSERT_TRUE (dialogOpen()) << c.what;
        EXPECT_TRUE (dialog().messageLabel.getText().startsWith ("This file is no Pro 2 preset")) << c.what;
        // The notice must be closed in each round, or the next case would find this one still open
        // and pass without its own.
        press (dialog().noButton);
        EXPECT_FALSE (dialogOpen());
    }
}

TEST_F (PresetBankTest, ProgramBankFilesAndLocalBanksFillSlotsButNeverGrowTheBank)
{
    auto& p = openPage();
    juce::Array<juce::uint8> dumps;
    // Dumps 99 to 119 carry the slot numbers 0 to 20 again. Number 109, for instance, names slot
    // 10, where F10 is still expected further down, so the surplus dumps must not overwrite
    // earlier ones.
    for (int i = 0; i < 120; ++i)
        dumps.addArray (SimulatedInstrument::makeProgramDump (0, i % 99, bytesOf (makeRecord (3, "F" + juce::String (i), i))));
    writeFile (tempFile ("big.p_2b"), { dumps.begin(), (size_t) dumps.size() });
    choose (LIBBUT_LOAD_PRESETS, "Load Program Bank From File");
    files.answer (tempFile ("big.p_2b"));
    {
        const EngineLock::ScopedLockType sl (engine().lock);
        EXPECT_EQ (engine().programBank.getBankData().size(), 99 * 1024);
        EXPECT_EQ (engine().programBank.getProgramName (98), "F98");
    }

    juce::Array<juce::uint8> ten;
    for (int i = 0; i < 10; ++i)
        ten.addArray (SimulatedInstrument::makeProgramDump (0, i, bytesOf (makeRecord (3, "T" + juce::String (i), i))));
    writeFile (tempFile ("ten.p_2b"), { ten.begin(), (size_t) ten.size() });
    choose (LIBBUT_LOAD_PRESETS, "Load Program Bank From File");
    files.answer (tempFile ("ten.p_2b"));
    {
        const EngineLock::ScopedLockType sl (engine().lock);
        EXPECT_EQ (engine().programBank.getProgramName (9), "T9");
        // Ten dumps replace slots 0 to 9 only; slot 10 keeps its name from the first load, so the
        // order of the two loads matters.
        EXPECT_EQ (engine().programBank.getProgramName (10), "F10");
    }

    const int hostProgram = engine().hostProgram;
    choose (LIBBUT_LOAD_PRESETS, "Load From Factory Bank 2");
    {
        const EngineLock::ScopedLockType sl (engine().lock);
        EXPECT_EQ (engine().programBank.getBankData(), engine().banks[5].getBankData());
    }
    EXPECT_EQ (engine().hostProgram, hostProgram);
    EXPECT_EQ (p.presetList.rowCount, 99);
}

TEST_F (PresetBankTest, ListClicksSelectTheHostProgramAndAskBeforeDroppingEdits)
{
    auto& p = openPage();
    EXPECT_FALSE (button (LIBBUT_RENAME).isVisible());
    storeEdits();
    clickRow (3);
    EXPECT_EQ (engine().hostProgram, 3);
    EXPECT_EQ (editBuffer(), slot (3));
    EXPECT_TRUE (button (LIBBUT_RENAME).isVisible());

    setEditBuffer (makeRecord (2, "Unsaved", 1));
    // One Cancel has to settle the whole click, even though the list reports it twice.
    clickRow (5, true, 200);  // right button on the category: selects, and tells twice
    ASSERT_TRUE (dialogOpen());
    press (dialog().cancelButton);
    EXPECT_EQ (engine().hostProgram, 3);
    EXPECT_EQ (editBuffer(), bytesOf (makeRecord (2, "Unsaved", 1)));

    // The edit is still unsaved after Cancel, so the same row asks again; OK drops the edit and
    // completes the selection.
    clickRow (5);
    press (dialog().okButton);
    EXPECT_EQ (engine().hostProgram, 5);
    EXPECT_EQ (editBuffer(), slot (5));
    EXPECT_EQ (p.presetList.selectedSlot, 5);
}

TEST_F (PresetBankTest, RenameAndSetCurrentWriteTheChosenSlot)
{
    auto& p = openPage();
    storeEdits();
    clickRow (2);
    press (button (LIBBUT_RENAME));
    ASSERT_TRUE (dialogOpen());
    dialog().nameEditor.setText ({});
    dialog().category = 11;
    // Holds the entire slot, not just the name, as it was before the dialog writes to it.
    const auto nameBefore = slot (2);
    press (dialog().okButton);
    auto renamed = slot (2);
    EXPECT_EQ (renamed[ProgramFormat::categoryByte], 11);
    // With the old category byte put back, comparing whole records proves that no other byte
    // changed.
    renamed.set (ProgramFormat::categoryByte, nameBefore[ProgramFormat::categoryByte]);
    EXPECT_EQ (renamed, nameBefore);  // an empty name changes only the category

    // A record with this name is offered in the dialog as "Untitled".
    setEditBuffer (makeRecord (6, "---init", 4));
    press (button (LIBBUT_SET_CURRENT));
    auto& setCurrent = *p.setCurrentDialog;
    EXPECT_EQ (setCurrent.nameEditor.getText(), "Untitled");
    EXPECT_EQ (setCurrent.slot, 2);
    WidgetTestSupport::MouseDriver (setCurrent).click ((float) setCurrent.getSlotBox().getCentreX(), 155);
    ASSERT_TRUE (menus.isMenuOpen());
    EXPECT_EQ (menus.getLastTarget(), nullptr);  // at the mouse, not against the whole dialog
    EXPECT_EQ (menus.getItems().size(), 99u);
    // Menu ids are the base plus the zero-based slot, so this picks slot 40 in place of the preset
    // slot 2.
    menus.answer (TextSetCurCont::SETCUR_SLOT_BASE + 40);
    setCurrent.nameEditor.setText ("Kept");
    press (setCurrent.okButton);
    EXPECT_FALSE (setCurrent.isVisible());
    // Storing into another slot also moves the host program there, from 2 to 40, and the edit
    // buffer takes on the stored record with its new name.
    EXPECT_EQ (engine().hostProgram, 40);
    {
        const EngineLock::ScopedLockType sl (engine().lock);
        EXPECT_EQ (engine().programBank.getProgramName (40), "Kept");
    }
    EXPECT_EQ (editBuffer(), slot (40));
}
