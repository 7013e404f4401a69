/*
 * Opens and closes the bank view and the write dialog, and stores the edited program when the user
 * confirms. Both views start from the engine's current bank and program, copied under engine.lock.
 * The bank view takes the editor panel's room by shrinking it to the tab bar, and closing gives
 * the saved height back. The write dialog holds the chosen slot, name and category until
 * writeProgram collects them.
 */
#include "editor/MainComp.h"
#include "editor/EditorPanel.h"
#include "engine/host/TavrinAudioProcessor.h"
#include "librarian/BankComp.h"
#include "librarian/WriteSnd.h"
#include "model/InstrumentSysex.h"

void MainComp::showBanks (bool show)
{
    keyboardStrip->setLayout (engine.uiScale, 0, engine.getEditorHeightSetting() + 18, engine.getEditorWidthSetting(), keyboardStripHeight);
    // Set before layoutChildren runs in either branch; the menu callbacks also read it to decide
    // whether the list needs updating.
    bankViewShown = show;
    if (show)
    {
        int bank, program;
        {
            // Read under one lock so that bank and program belong to the same selection.
            const EngineLock::ScopedLockType sl (engine.lock);
            bank = engine.currentBank;
            program = engine.currentProgram;
        }
        bankView->useLoadedDataSwitch.isOn = engine.useLoadedData;
        bankView->useLoadedDataSwitch.repaint();
        auto& list = bankView->programList;
        list.setMode (HlvGrid::GRID_MODE_BANK, bank);
        // Must be taken before the next line shrinks the panel, because hiding the view restores
        // this height.
        panelHeightBeforeBanks = editorPanel->getHeight();
        editorPanel->setBounds (0, 0, editorPanel->getWidth(), getTabBarHeight());
        bankView->setVisible (true);
        // The list's height is known once the view is laid out.
        layoutChildren();
        list.setSelectedRow (program);
        list.repaint();
        return;
    }

    // At x -20 and 10 wide, the hidden view ends at -10, wholly left of the visible area.
    bankView->setBounds (-20, getTabBarHeight(), 10, 10);
    bankView->setVisible (false);
    editorPanel->setSize (editorPanel->getWidth(), panelHeightBeforeBanks);
    layoutChildren();
}

void MainComp::showWriteDialog (bool show)
{
    if (! show)
    {
        closeWriteDialog();
        return;
    }

    int bank, program, category;
    juce::String name;
    {
        const EngineLock::ScopedLockType sl (engine.lock);
        bank = engine.currentBank;
        program = engine.currentProgram;
        category = engine.programBank.getEditBufferCategory();
        name = engine.programBank.getEditBufferName();
    }

    // An open dialog is replaced, not reused. The flag is set after this call, so nothing the
    // closing does to it can last.
    closeWriteDialog();
    writeDialogShown = true;
    const int barHeight = getTabBarHeight();
    writeDialog = std::make_unique<WriteSnd> (engine, bank, program, name, category);
    writeDialog->setBounds (0, barHeight, getWidth(), getHeight());
    // Added invisible and shown at the end, once its layout and selected row are in place.
    addChildComponent (*writeDialog);
    // Over the keyboard strip too, which would otherwise hide WRITE and CANCEL at the bottom.
    writeDialog->setAlwaysOnTop (true);
    writeDialog->toFront (false);
    writeDialog->writeButton.addListener (this);
    writeDialog->cancelButton.addListener (this);
    writeDialog->programDisplay.addChangeListener (this);
    writeDialog->layout (barHeight, getWidth(), getHeight() - barHeight);
    writeDialog->programList.setSelectedRow (program);
    writeDialog->setVisible (true);
}

// WRITE: the edited program, with the dialog's name and category, goes to the chosen slot of the
// instrument and of the local bank, and that slot becomes the current one.
void MainComp::writeProgram()
{
    if (writeDialog == nullptr)
        return;

    const auto& display = writeDialog->programDisplay;
    const int bank = display.getBank(), program = display.getProgram();
    // Factory banks cannot be written: such a choice sends and stores nothing, and the dialog
    // stays open.
    if (! juce::isPositiveAndBelow (bank, SynthBankSet::numUserBanks) || ! juce::isPositiveAndBelow (program, ProgramFormat::programsPerBank))
        return;

    DSI_Program written;
    {
        const EngineLock::ScopedLockType sl (engine.lock);
        written.setData (engine.programBank.getEditBuffer());
    }
    written.setName (writeDialog->getNameToWrite());
    // The category goes into this block after the name is set, so the dump and both stores below
    // carry the same name and category.
    auto record = written.getDataBlock();
    static_cast<juce::uint8*> (record.getData())[ProgramFormat::categoryByte] = (juce::uint8) display.getCategory();

    engine.sendSysex (InstrumentSysex::programDump (bank, program, static_cast<const juce::uint8*> (record.getData())));
    engine.storeProgramData (true, bank, program, record);
    // The edit buffer gets the same record, so it matches the slot that becomes current on the
    // next line.
    engine.storeProgramData (false, 0, 0, record);
    engine.setProgramLocation (-1, bank, program);
    if (bankViewShown)
        bankView->programList.repaint();
    closeWriteDialog();
}
