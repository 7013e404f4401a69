/*
 * Offers the menus for single programs: copy, paste, load, save, send, choose and categorise. A
 * menu is built from names read under engine.lock, and its action fetches the program data again
 * when an item is chosen, since the engine can change while the menu is open. Copy fills
 * clipboardProgram, which paste hands to storeProgramData for the edit buffer or a bank slot.
 * Files go through fileManager, whose callbacks continue the work after the dialog. The editor
 * panel follows through posted events, which collectEvents picks up later.
 */
#include "editor/MainComp.h"
#include "editor/AppBar.h"
#include "editor/EditorPanel.h"
#include "engine/host/TavrinAudioProcessor.h"
#include "librarian/BankComp.h"
#include "librarian/WriteSnd.h"
#include "model/AppDataFiles.h"
#include "model/ParDes.h"
#include "model/ui/PopupMenuPresenter.h"

namespace
{
// Shared by the edit menu and the program menu, so other items in those menus must avoid 1 and 2.
constexpr int copyId = 1, pasteId = 2;
// The select menu tells its two kinds of item apart by size alone: program ids must stay below
// firstBankItemId.
constexpr int firstBankItemId = 100000, firstProgramItemId = 1000;

// The edit menu both builds its submenu from these rows and looks the chosen id up in them, so a
// page's id, text and target stay together.
struct PageItem { int id; const char* text; int page; };

// The bracketed digits are the computer-keyboard keys of the same pages.
const PageItem pageItems[] {
    { 101, "OSCILLATORS            [1] ", PAGE_OSCILLATORS },
    { 102, "FILTERS                [2] ", PAGE_FILTERS },
    { 103, "DELAY / LFO              [3] ", PAGE_DELAY_LFO },
    { 104, "MODULATION           [4] ", PAGE_MODULATION },
    { 105, "SEQUENCER                         [5] ", PAGE_SEQUENCER },
    { 106, "SLIDERS     [6] ", PAGE_SLIDERS },
};

using MenuAction = std::function<void (MainComp&, int itemId)>;

// Shows a menu at the mouse; the action runs for a chosen item while the panel still exists.
void showAtMouse (MainComp& panel, const juce::PopupMenu& menu, MenuAction act)
{
    // The SafePointer becomes null when the panel is deleted, so a choice made after that is
    // dropped. The action is copied because the callback may run after this function has returned.
    PopupMenuPresenter::show (menu, nullptr, [safe = juce::Component::SafePointer<MainComp> (&panel), act] (int id)
    {
        if (safe != nullptr && id != 0)
            act (*safe, id);
    });
}

// As with the mouse menu, id 0 means nothing was chosen and never reaches the action.
void showAtButton (MainComp& panel, const juce::PopupMenu& menu, juce::Component* button, MenuAction act)
{
    PopupMenuPresenter::show (menu, button, [&panel, act] (int id)
    {
        if (id != 0)
            act (panel, id);
    });
}
}

//==============================================================================
void MainComp::showEditMenu()
{
    juce::PopupMenu pages;
    for (const auto& item : pageItems)
        pages.addItem (item.id, item.text);

    juce::PopupMenu menu;
    {
        const EngineLock::ScopedLockType sl (engine.lock);
        menu.addItem (copyId, "Copy Program: " + engine.programBank.getEditBufferName());
    }
    // The flag is tested before the pointer is used. With nothing copied the item reads just
    // "Paste ", and choosing it does nothing because pasteProgram returns at once.
    menu.addItem (pasteId, "Paste " + (clipboardValid ? clipboardProgram->getName() : juce::String()));
    menu.addSeparator();
    menu.addSubMenu ("Voice Parameters ", pages);

    auto& bar = editorPanel->appBar;
    showAtButton (*this, menu, bar.commandButtons[bar.editButtonIndex], [] (MainComp& panel, int id)
    {
        if (id == copyId)
            panel.copyProgram();
        else if (id == pasteId)
            panel.pasteProgram (false, 0, 0);
        // Ids 1 and 2 match no row, so this loop has no effect after a copy or paste; id 103
        // selects PAGE_DELAY_LFO.
        for (const auto& item : pageItems)
            if (id == item.id)
                panel.editorPanel->selectPage (item.page);
    });
}

void MainComp::showProgramFileMenu()
{
    constexpr int loadId = 1, saveId = 2, aboutId = 3;
    juce::String name;
    {
        const EngineLock::ScopedLockType sl (engine.lock);
        name = engine.programBank.getEditBufferName();
    }

    juce::PopupMenu menu;
    menu.addItem (loadId, "Load Single Program");
    menu.addItem (saveId, "Save " + name);
    menu.addSeparator();
    menu.addItem (aboutId, "About");

    auto& bar = editorPanel->appBar;
    showAtButton (*this, menu, bar.commandButtons[bar.fileButtonIndex], [] (MainComp& panel, int id)
    {
        auto& engine = panel.engine;
        if (id == loadId)
        {
            // The parsed program goes to the edit buffer, not to a bank slot. If reading fails or
            // is cancelled, nothing is stored.
            panel.fileManager.browseAndReadProgram ([&panel] (bool read)
            {
                if (read)
                    panel.engine.storeProgramData (false, 0, 0, panel.fileManager.getParser()->getDataBlock());
            });
        }
        else if (id == saveId)
        {
            juce::Array<juce::uint8> record;
            juce::String programName;
            {
                // Data and name are taken under one lock at the time of choice, so the suggested
                // file name fits the saved program even if the menu was opened on another one. The
                // lock ends before the file dialog opens.
                const EngineLock::ScopedLockType sl (engine.lock);
                record = engine.programBank.getEditBuffer();
                programName = engine.programBank.getEditBufferName();
            }
            panel.saveProgramFile (record, programName);
        }
        else if (id == aboutId && ! panel.writeDialogShown)
        {
            // The item works as a switch: it also closes an About panel that is already shown. It
            // has no effect while the write dialog is open.
            panel.showAbout (! panel.aboutShown, 0);
        }
    });
}

// Both items end with the program in the edit buffer and send it to the instrument's edit buffer.
void MainComp::showSendMenu()
{
    constexpr int currentId = 1, hostProgramId = 2;
    juce::PopupMenu menu;
    {
        const EngineLock::ScopedLockType sl (engine.lock);
        // A negative index is replaced in the engine itself, not just for this text, because the
        // action below reads hostProgram again to fetch the program.
        if (engine.hostProgram < 0)
            engine.hostProgram = 0;
        menu.addItem (currentId, "Current Preset: " + engine.programBank.getEditBufferName());
        menu.addItem (hostProgramId, "FX Bank Preset: " + engine.programBank.getProgramName (engine.hostProgram));
    }

    auto& bar = editorPanel->appBar;
    showAtButton (*this, menu, bar.commandButtons[bar.sendButtonIndex], [] (MainComp& panel, int id)
    {
        auto& engine = panel.engine;
        if (id == currentId)
        {
            panel.refreshProgram();
        }
        else if (id == hostProgramId)
        {
            // Declared outside the locked block because replaceEditBuffer reads through its raw
            // pointer after the lock is gone.
            juce::MemoryBlock record;
            {
                const EngineLock::ScopedLockType sl (engine.lock);
                record = engine.programBank.getProgramBlock (engine.hostProgram);
            }
            engine.replaceEditBuffer (static_cast<const juce::uint8*> (record.getData()));
        }
        else
        {
            // Without this return an unknown id would still send the dump below.
            return;
        }

        juce::Array<juce::uint8> dump;
        {
            // Read after the branches, so the instrument gets whatever the edit buffer now holds:
            // the unchanged program for the first item, the FX bank program for the second.
            const EngineLock::ScopedLockType sl (engine.lock);
            dump = DSI_Program::toEditBufferDump (engine.programBank.getEditBuffer());
        }
        engine.sendSysex (juce::MemoryBlock (dump.getRawDataPointer(), (size_t) dump.size()));
    });
}

//==============================================================================
void MainComp::showCategoryMenu (int use, int bank, int program)
{
    juce::PopupMenu menu;
    // Ids start at 1 because 0 means no choice; the action subtracts the 1 again, so category 0
    // travels as id 1.
    for (int k = 0; k < ProgramFormat::numCategories; ++k)
        menu.addItem (k + 1, ParDes::getCategoryName (k));

    showAtMouse (*this, menu, [use, bank, program] (MainComp& panel, int id)
    {
        const int category = id - 1;
        if (! juce::isPositiveAndBelow (category, ProgramFormat::numCategories))
            return;

        auto& engine = panel.engine;
        // The use decides where the category goes; bank and program matter for
        // CATMENU_SET_BANK_SLOT alone.
        switch (use)
        {
            case CATMENU_FILTER_BANK_LIST:
                // This takes the list out of bank mode, and showBankMenu then opens nothing until
                // a bank is listed again.
                panel.bankView->programList.setMode (HlvGrid::GRID_MODE_CATEGORY, category);
                break;
            case CATMENU_SET_EDIT_BUFFER:
                // The category has no NRPN: the instrument learns it with the whole program.
                panel.processor->cableValueChanged (ProgramFormat::categoryByte, category, false, false, true);
                panel.showEditBufferCategory();
                break;
            case CATMENU_SET_BANK_SLOT:
                // The bank is used as an array index below, so a value outside the set ends here.
                if (! juce::isPositiveAndBelow (bank, SynthBankSet::numBanks))
                    break;
                {
                    const EngineLock::ScopedLockType sl (engine.lock);
                    engine.banks[bank].setProgramCategory (program, category);
                }
                if (panel.bankViewShown)
                    panel.bankView->programList.repaint();
                break;
            case CATMENU_WRITE_DISPLAY:
                // The dialog may have closed while the menu was open. The choice changes just its
                // display; writeProgram puts the category into the record later.
                if (panel.writeDialog != nullptr)
                    panel.writeDialog->programDisplay.setCategory (category, ParDes::getCategoryName (category));
                break;
            default:
                break;
        }
    });
}

void MainComp::showProgramMenu (int bank, int program)
{
    constexpr int saveId = 3, loadId = 4;
    // Any bank of the set is accepted, factory banks included; outside it there is no slot to
    // name, so no menu appears.
    if (! juce::isPositiveAndBelow (bank, SynthBankSet::numBanks))
        return;

    juce::String name;
    {
        const EngineLock::ScopedLockType sl (engine.lock);
        name = engine.banks[bank].getProgramName (program);
    }

    juce::PopupMenu menu;
    menu.addItem (copyId, "Copy Program: " + name);
    menu.addItem (pasteId, "Paste " + (clipboardValid ? clipboardProgram->getName() : juce::String()));
    menu.addSeparator();
    menu.addItem (saveId, "Save " + name);
    menu.addItem (loadId, "Load Program ");

    showAtMouse (*this, menu, [bank, program] (MainComp& panel, int id)
    {
        if (id == copyId)
            panel.copyProgram();
        else if (id == pasteId)
            panel.pasteProgram (true, bank, program);
        else if (id == saveId)
        {
            juce::Array<juce::uint8> record;
            juce::String slotName;
            {
                // The slot is read again here, so the file holds what the slot contains when Save
                // is chosen, not when the menu opened.
                const EngineLock::ScopedLockType sl (panel.engine.lock);
                record = panel.engine.banks[bank].getProgram (program);
                slotName = panel.engine.banks[bank].getProgramName (program);
            }
            panel.saveProgramFile (record, slotName);
        }
        else if (id == loadId)
            panel.loadProgramIntoSlot (bank, program);
    });
}

void MainComp::showProgramSelectMenu()
{
    juce::PopupMenu menu;
    {
        const EngineLock::ScopedLockType sl (engine.lock);
        // Lists the user banks and ticks the current one; when a factory bank is current, no entry
        // is ticked.
        for (int bank = 0; bank < SynthBankSet::numUserBanks; ++bank)
            menu.addItem (firstBankItemId + bank, engine.banks[bank].getName(), true, bank == engine.currentBank);
        menu.addSeparator();
        // The limit keeps the index inside the array. The current bank may be a factory bank,
        // whose programs are then the ones listed. The reference is used under the lock.
        const auto& current = engine.banks[juce::jlimit (0, SynthBankSet::numBanks - 1, engine.currentBank)];
        for (int program = 0; program < ProgramFormat::programsPerBank; ++program)
            menu.addItem (firstProgramItemId + program, current.getProgramName (program));
    }

    showAtMouse (*this, menu, [] (MainComp& panel, int id)
    {
        auto& engine = panel.engine;
        // Starts from the current location and replaces one half of it: id 100002 moves to bank 2
        // with the same program number, id 1041 moves to program 41 of the current bank.
        auto chosen = engine.getProgramLocation();
        // Bank ids are the larger ones, so they must be tested first; a program id fails this
        // comparison.
        if (id >= firstBankItemId)
            chosen.bank = juce::jlimit (0, SynthBankSet::numUserBanks - 1, id - firstBankItemId);
        else
            chosen.program = juce::jlimit (0, ProgramFormat::programsPerBank - 1, id - firstProgramItemId);
        engine.selectProgram (chosen.index(), true, true);
    });
}

//==============================================================================
void MainComp::copyProgram()
{
    clipboardProgram = std::make_unique<DSI_Program>();
    {
        // The clipboard gets its own copy of the edit buffer, so later edits do not change what is
        // pasted.
        const EngineLock::ScopedLockType sl (engine.lock);
        clipboardProgram->setData (engine.programBank.getEditBuffer());
    }
    // Set once the data is in place, since the menus read the clipboard's name as soon as this is
    // true.
    clipboardValid = true;
    refreshProgram();
}

void MainComp::pasteProgram (bool toBank, int bank, int program)
{
    if (! clipboardValid || clipboardProgram == nullptr)
        return;
    engine.storeProgramData (toBank, bank, program, clipboardProgram->getDataBlock());
}

// The panel reads the edit buffer again, as after any program change.
void MainComp::refreshProgram()
{
    // Only queues the event: the panel redraws when collectEvents next runs, not before this call
    // returns.
    engine.postEvent (EventCodes::EVENT_PROGRAM);
}

void MainComp::requestEditBuffer()
{
    engine.sendDumpRequest (MidiCntrState::DUMP_REQUEST_EDIT_BUFFER, 0, 0);
}

//==============================================================================
void MainComp::loadProgramIntoSlot (int bank, int program)
{
    fileManager.browseAndReadProgram ([this, bank, program] (bool read)
    {
        if (! read)
            return;
        {
            // The file has been read by now, so the lock covers just the change to the slot.
            const EngineLock::ScopedLockType sl (engine.lock);
            engine.banks[bank].setProgram (program, juce::Array<juce::uint8> (fileManager.getParser()->getData()));
        }
        bankView->programList.setMode (bankView->programList.mode, bankView->programList.modeValue);
        // The first event makes handleProcessorEvent set the list's mode again, the second
        // refreshes the editor panel.
        engine.postEvent (EventCodes::EVENT_BANK_CHANGED);
        engine.postEvent (EventCodes::EVENT_PROGRAM);
    });
}

// One edit-buffer dump, what the program loaders read back.
void MainComp::saveProgramFile (const juce::Array<juce::uint8>& record, const juce::String& name)
{
    // Built before the dialog opens and captured by value, so the file holds the program as it was
    // when Save was chosen.
    const auto dump = DSI_Program::toEditBufferDump (record);
    // A blank name gives "Program.p_2p". Program names may hold characters that file names cannot,
    // so createLegalFileName strips those before the name is offered.
    const auto defaultName = (name.trim().isEmpty() ? juce::String ("Program") : name.trim()) + ".p_2p";
    fileManager.browse (FileMan::saveDialog, FileMan::saveProgram, juce::File::createLegalFileName (defaultName), [this, dump] (bool chosen)
    {
        const juce::File chosenFile (fileManager.chosenPath);
        // Cancelling writes nothing and leaves any earlier failure notice in place.
        if (chosen)
            reportSaveResult (chosenFile, replaceFileWithData (chosenFile, juce::MemoryBlock (dump.getRawDataPointer(), (size_t) dump.size())));
    });
}
