/*
 * Runs the preset bank page: choosing, loading, saving, renaming and overwriting the programs in
 * the processor's programBank. Buttons lead to menus, file dialogs or in-page dialogs, and the
 * work is finished later in their callbacks, which hold the page by weak reference or carry the
 * slot number in the dialog's arguments. Engine state is read and written under midiState.lock,
 * held for short blocks that end before a menu or dialog is shown. Operations that change programs
 * finish with a list repaint and updateButtons, since the list and button visibility do not follow
 * the bank by themselves.
 */
#include "librarian/Plugin_Bank.h"
#include "engine/host/TavrinAudioProcessor.h"
#include "librarian/LibClass.h"
#include "librarian/ProgramEdits.h"
#include "model/AppDataFiles.h"
#include "model/DSI_Program.h"
#include "model/HostStateBlock.h"
#include "model/ui/FileMan.h"
#include "model/ui/PopupMenuPresenter.h"

namespace
{
// In the order of the page's button array.
const LibButRow presetButtons[] = {
    { "LOAD", LIBBUT_LOAD_PRESETS, "Load preset or preset bank from files." },
    { "SAVE", LIBBUT_SAVE, "Save th current preset or preset bank." },
    { "APPLY", LIBBUT_APPLY, "Apply the current preset from the preset bank." },
    { "RENAME", LIBBUT_RENAME, "Rename the current preset." },
    { "SET CURRENT", LIBBUT_SET_CURRENT, "Import current preset to the preset bank." },
    { "DONE", LIBBUT_DONE, "" },
};
}

Plugin_Bank::Plugin_Bank (TavrinAudioProcessor* owner)
    : processor (owner), presetList (*owner)
{
    addAndMakeVisible (presetList);
    presetList.addListener (this);
    presetList.setColumns ({ 50, 180, 0, 0 });
    // Comes after setColumns because both set the column count: four from the widths, then the two
    // that stay.
    presetList.setRowStyle();
    presetList.setDefaultColours();
    presetList.backgroundColour = juce::Colour (0xff373535);

    for (auto& row : presetButtons)
    {
        // Buttons are added hidden and shown by updateButtons. Their order matters to others: the
        // last one, DONE, is fetched with getLast here and by the window content.
        auto* button = buttons.add (new LibBut (row.text, row.id, 12));
        button->helpText = row.help;
        addChildComponent (button);
    }
    for (auto* button : buttons)
        button->addListener (this);
    getButton (LIBBUT_APPLY)->setVisible (false);
    // Triggers resized, which looks up all six buttons and uses them without a null check, so they
    // have to exist by now.
    setSize (500, 600);
    updateButtons();

    setUpHelpLine (helpLine);
    addAndMakeVisible (helpLine);
}

Plugin_Bank::~Plugin_Bank() = default;

LibBut* Plugin_Bank::getButton (int id) const
{
    for (auto* button : buttons)
        if (button->id == id)
            return button;
    // Callers use the result directly, so an id asked for needs a row in presetButtons.
    return nullptr;
}

int Plugin_Bank::currentHostProgram()
{
    auto& engine = processor->midiState;
    const EngineLock::ScopedLockType sl (engine.lock);
    // A negative number is written back as 0, so later readers of hostProgram see the same slot.
    // The caller gets a copy that the engine may outdate once the lock is released.
    if (engine.hostProgram < 0)
        engine.hostProgram = 0;
    return engine.hostProgram;
}

void Plugin_Bank::updateButtons()
{
    const bool hasRows = presetList.rowCount >= 1;
    // With an empty list just LOAD, SET CURRENT and DONE remain; RENAME also needs a selected
    // slot. APPLY stays hidden in every state.
    const std::pair<int, bool> flags[] = {
        { LIBBUT_LOAD_PRESETS, true }, { LIBBUT_SAVE, hasRows }, { LIBBUT_APPLY, false },
        { LIBBUT_RENAME, hasRows && presetList.selectedSlot >= 0 }, { LIBBUT_SET_CURRENT, true }, { LIBBUT_DONE, true },
    };
    for (auto [id, shown] : flags)
        if (auto* button = getButton (id); button->isVisible() != shown)
            button->setVisible (shown);
}

void Plugin_Bank::resized()
{
    const int w = getWidth(), h = getHeight();
    // Fifteen whole rows, 510 pixels at a row height of 34. The list ends at x 354, so the buttons
    // at w - 120 = 380 clear it in a page 500 wide.
    presetList.setListBounds (presetList.rowHeight * 15);
    getButton (LIBBUT_LOAD_PRESETS)->placeAt (w - 120, 10);
    getButton (LIBBUT_SAVE)->placeAt (w - 120, 50);
    getButton (LIBBUT_DONE)->placeAt (w - 120, h - 40);
    getButton (LIBBUT_APPLY)->placeAt (-(w - 120), h - 90);
    getButton (LIBBUT_RENAME)->placeAt (w - 120, h - 130);
    getButton (LIBBUT_SET_CURRENT)->placeAt (w - 120, h - 170);
    updateButtons();
    helpLine.setBounds (400, h - 30, 400, 24);
}

void Plugin_Bank::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff373535));
    g.setColour (juce::Colour (0xff0a0a0a));
    g.fillRect (0, 4, getWidth(), 2);
}

//==============================================================================
void Plugin_Bank::libButClicked (LibBut* button, int id)
{
    // Ignores buttons that are not the page's own, even when they carry one of the ids handled
    // below.
    if (! buttons.contains (button))
        return;
    switch (id)
    {
        case LIBBUT_DONE:         close(); break;
        case LIBBUT_RENAME:       askRename(); break;
        case LIBBUT_SAVE:         showSaveMenu(); break;
        case LIBBUT_LOAD_PRESETS: showLoadMenu(); break;
        case LIBBUT_SET_CURRENT:  showSetCurrent(); break;
        default:                  break;
    }
}

void Plugin_Bank::libButEntered (LibBut* button, int)
{
    helpLine.setText (button->helpText, juce::dontSendNotification);
}

void Plugin_Bank::libButExited (LibBut*, int)
{
    helpLine.setText ({}, juce::dontSendNotification);
}

void Plugin_Bank::close()
{
    // Set before the message, which is delivered asynchronously, so that receivers find the code
    // in place when they are called.
    closeCode = PLUGIN_BANK_CLOSED;
    sendChangeMessage();
}

void Plugin_Bank::plugFileChanged (int, int)
{
    updateButtons();
    // The arguments are ignored; the list's own state tells whether there is a slot to make
    // current.
    if (presetList.rowCount >= 1 && presetList.selectedSlot >= 0)
        selectSlot (presetList.selectedSlot);
}

// The clicked slot becomes the current program; edits of the edit buffer not stored in their
// slot are only dropped when the user agrees.
void Plugin_Bank::selectSlot (int slot)
{
    if (! hasUnsavedEdits (*processor))
    {
        processor->setCurrentProgram (slot);
        return;
    }
    juce::String name;
    {
        // The lock covers only the copying of the name and is released before the question is put
        // up. The slot travels as the dialog's last argument and comes back as kind in textMsgYes.
        const EngineLock::ScopedLockType sl (processor->midiState.lock);
        name = processor->midiState.programBank.getEditBufferName().trimEnd();
    }
    askQuestion ("Replace the edited program " + name + "?", "CANCEL", "YES", {}, LIBDLG_DISCARD_EDITS, slot);
}

void Plugin_Bank::plugFileDoubleClicked (int, int)
{
    auto* done = buttons.getLast();
    // Notifies every listener of DONE, not just this page, so a double click closes the librarian
    // exactly as the button does. Counting down keeps the index valid if a listener removes itself
    // during its call.
    for (int i = done->listeners.size(); --i >= 0;)
        done->listeners.getUnchecked (i)->libButClicked (done, LIBBUT_DONE);
}

//==============================================================================
void Plugin_Bank::clearMenu()
{
    menuTexts.clear();
    menuIds.clear();
}

void Plugin_Bank::addMenuItem (int id, const juce::String& text)
{
    menuIds.add (id);
    menuTexts.add (text);
}

void Plugin_Bank::showMenu (juce::Component* target, std::function<void (int)> onChosen)
{
    juce::PopupMenu menu;
    for (int i = 0; i < menuIds.size(); ++i)
    {
        // An id of 0 or less stands for a separator and its text is ignored; real items therefore
        // need positive ids.
        if (menuIds[i] > 0)
            menu.addItem (menuIds[i], menuTexts[i]);
        else
            menu.addSeparator();
    }
    // The choice arrives after this function has returned. onChosen holds a plain this, so it may
    // run only after the weak reference has shown that the page still exists.
    PopupMenuPresenter::show (menu, target, [self = juce::WeakReference<Plugin_Bank> (this), onChosen] (int id)
    {
        if (self != nullptr)
            onChosen (id);
    });
}

void Plugin_Bank::showSaveMenu()
{
    clearMenu();
    // Fetched before the block below because currentHostProgram takes the same lock itself. The
    // menu then names the program as stored in that slot, not as it stands in the edit buffer.
    const int slot = currentHostProgram();
    juce::String name;
    {
        const EngineLock::ScopedLockType sl (processor->midiState.lock);
        name = processor->midiState.programBank.getProgramName (slot).trimEnd();
    }
    addMenuItem (PRESETMENU_SAVE_PRESET, "Save " + name + " Preset as");
    addMenuItem (PRESETMENU_SAVE_BANK, "Save Preset Bank as");
    showMenu (getButton (LIBBUT_SAVE), [this] (int id)
    {
        if (id == PRESETMENU_SAVE_PRESET)
            savePreset();
        else if (id == PRESETMENU_SAVE_BANK)
            saveBank();
        updateButtons();
    });
}

void Plugin_Bank::showLoadMenu()
{
    clearMenu();
    addMenuItem (PRESETMENU_LOAD_PRESET, "Load Single Preset File");
    addMenuItem (PRESETMENU_LOAD_BANK, "Load Preset Bank File");
    addMenuItem (0, {});
    addMenuItem (PRESETMENU_LOAD_PROGRAM_BANK_FILE, "Load Program Bank From File");
    {
        const EngineLock::ScopedLockType sl (processor->midiState.lock);
        for (int b = 0; b < 6; ++b)
        {
            // Puts a separator before banks 0 and 3, giving two groups of three.
            if (b % 3 == 0)
                addMenuItem (0, {});
            // The bank number is coded into the id: bank 4 becomes PRESETMENU_LOAD_FROM_BANK + 4,
            // and the handler subtracts the base to get 4 back.
            addMenuItem (PRESETMENU_LOAD_FROM_BANK + b, "Load From " + processor->midiState.banks[b].getName());
        }
    }
    showMenu (getButton (LIBBUT_LOAD_PRESETS), [this] (int id)
    {
        if (id == PRESETMENU_LOAD_PRESET)
            loadPreset();
        else if (id == PRESETMENU_LOAD_BANK)
            loadBank();
        else if (id == PRESETMENU_LOAD_PROGRAM_BANK_FILE)
            presetList.loadProgramBankFile ([self = juce::WeakReference<Plugin_Bank> (this)] (bool copied)
            {
                // The file choice can end after the refresh at the bottom of the outer handler has
                // run, so a successful copy needs its own. A cancelled or failed one changes
                // nothing to show.
                if (self != nullptr && copied)
                {
                    self->presetList.repaint();
                    self->updateButtons();
                }
            });
        else if (id >= PRESETMENU_LOAD_FROM_BANK && id < PRESETMENU_LOAD_FROM_BANK + 6)
        {
            // The bank is copied whole under the lock and handed on after its release, so
            // copyPrograms does not run inside this locked block and works on a source that cannot
            // change meanwhile.
            Bank_Program copy { juce::String() };
            {
                const EngineLock::ScopedLockType sl (processor->midiState.lock);
                copy = processor->midiState.banks[id - PRESETMENU_LOAD_FROM_BANK];
            }
            presetList.copyPrograms (copy, ProgramFormat::programsPerBank);
        }
        presetList.repaint();
        updateButtons();
    });
}

//==============================================================================
// Saving replaces the file through a temporary beside it; a failed write leaves the old file
// and says so.
void Plugin_Bank::saveBlock (int op, const juce::String& defaultName, std::function<juce::MemoryBlock()> makeBlock)
{
    // Shared with its own callback, which keeps the dialog object alive after this function
    // returns and lets the callback read chosenPath.
    auto fileMan = std::make_shared<FileMan>();
    fileMan->browse (FileMan::saveDialog, op, defaultName,
                     [self = juce::WeakReference<Plugin_Bank> (this), fileMan, makeBlock] (bool chosen)
    {
        if (self == nullptr || ! chosen)
            return;
        const juce::File file (fileMan->chosenPath);
        // makeBlock runs only now, so the file holds the state at the moment of the choice, not at
        // the opening of the dialog; for a directory it is not run at all. Its plain this is
        // covered by the check on self above.
        if (file.isDirectory() || ! replaceFileWithData (file, makeBlock()))
            self->showNotice ("The file could not be written.");
    });
}

void Plugin_Bank::savePreset()
{
    const int slot = currentHostProgram();
    juce::String name;
    {
        const EngineLock::ScopedLockType sl (processor->midiState.lock);
        name = processor->midiState.programBank.getProgramName (slot).trimEnd();
    }
    // The slot's name is just the suggested file name; the data comes from the processor's current
    // program state.
    saveBlock (FileMan::savePreset, name, [this]
    {
        juce::MemoryBlock block;
        processor->getCurrentProgramStateInformation (block);
        return block;
    });
}

void Plugin_Bank::saveBank()
{
    saveBlock (FileMan::savePresetBank, "Pro 2 Preset Bank", [this]
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        return block;
    });
}

// A file that is not a block of the expected kind (another kind, a host's own preset container,
// a cut file) is refused whole, with a notice.
void Plugin_Bank::loadBlock (int op, std::function<bool (const juce::MemoryBlock&)> apply, const juce::String& refusal)
{
    auto fileMan = std::make_shared<FileMan>();
    fileMan->browse (FileMan::openDialog, op, {},
                     [self = juce::WeakReference<Plugin_Bank> (this), fileMan, apply, refusal] (bool chosen)
    {
        if (self == nullptr || ! chosen)
            return;
        const juce::File file (fileMan->chosenPath);
        // An empty path or a directory ends quietly; the refusal notice is kept for files that
        // were read and turned down.
        if (fileMan->chosenPath.isEmpty() || file.isDirectory())
            return;
        // apply answers false when it rejects the data. The refresh below runs either way, which
        // is harmless after a refusal.
        if (! apply (loadFileData (file)))
            self->showNotice (refusal);
        self->presetList.repaint();
        self->updateButtons();
    });
}

void Plugin_Bank::loadPreset()
{
    loadBlock (FileMan::loadPreset, [this] (const juce::MemoryBlock& data)
    {
        // Decoded once just to learn whether it is a program state, because the call below gives
        // no answer to pass on. Nothing has been changed when this returns false.
        if (! HostStateBlock::readProgramState (data.getData(), (int) data.getSize()).has_value())
            return false;
        processor->setCurrentProgramStateInformation (data.getData(), (int) data.getSize());
        return true;
    }, "This file is no Pro 2 preset.");
}

// The file's programs fill the slots; the program being edited and the current program number
// stay, so no unsaved edit is lost.
void Plugin_Bank::loadBank()
{
    loadBlock (FileMan::loadPresetBank, [this] (const juce::MemoryBlock& data)
    {
        // This call reports acceptance itself, so no check in advance is needed as in loadPreset.
        return processor->setProgramsFromBankState (data.getData(), (int) data.getSize());
    }, "This file is no Pro 2 preset bank.");
}

//==============================================================================
void Plugin_Bank::askQuestion (const juce::String& message, const juce::String& cancelText, const juce::String& yesText,
                               const juce::String& noText, int dialogId, int kind)
{
    // One dialog serves questions, notices and renaming. It is created on first use and registered
    // once; registering on each call would risk handling an answer twice.
    if (textDialog == nullptr)
    {
        textDialog = std::make_unique<TextInputCont>();
        addChildComponent (*textDialog);
        textDialog->addListener (this);
    }
    textDialog->toFront (false);
    textDialog->nameEditor.setVisible (false);
    textDialog->setBounds (getLocalBounds());
    textDialog->setVisible (true);
    // Category -1 and an empty name mark a plain question. dialogId tells the answer handlers what
    // was asked, and kind carries the slot.
    textDialog->show (message.trimEnd(), {}, cancelText, yesText, noText, -1, dialogId, kind);
}

void Plugin_Bank::showNotice (const juce::String& message)
{
    // OK takes the place of the No button, so the answer ends in textMsgNo, which just hides the
    // dialog.
    askQuestion (message, {}, {}, "OK", LIBDLG_NOTICE, 0);
}

void Plugin_Bank::askText (const juce::String& message, const juce::String& name, int category,
                           const juce::String& cancelText, const juce::String& okText, int slot)
{
    // This first call creates and places the dialog but hides the name editor. The editor is
    // therefore shown afterwards, and the second show supplies the name and category to edit.
    askQuestion (message, cancelText, okText, {}, LIBDLG_PRESET_RENAME, slot);
    textDialog->nameEditor.setVisible (true);
    textDialog->show (message.trimEnd(), name, cancelText, okText, {}, category, LIBDLG_PRESET_RENAME, slot);
}

void Plugin_Bank::askRename()
{
    const int slot = presetList.selectedSlot;
    // The slot goes on to the bank unchecked otherwise, so an empty list or a missing selection
    // has to stop here.
    if (presetList.rowCount < 1 || slot < 0)
        return;
    juce::String name;
    int category = 0;
    {
        const EngineLock::ScopedLockType sl (processor->midiState.lock);
        name = processor->midiState.programBank.getProgramName (slot);
        category = processor->midiState.programBank.getProgramCategory (slot);
    }
    askText ("Rename " + name.trimEnd() + ":", name, category, "CANCEL", "OK", slot);
}

void Plugin_Bank::textMsgYes (int dialogId, int kind)
{
    textDialog->hide();
    // Edits are dropped only if the slot asked about is still the selected one: a question about
    // slot 5 answered after the selection has moved to 7 switches nothing.
    if (dialogId == LIBDLG_DISCARD_EDITS && kind == presetList.selectedSlot)
        processor->setCurrentProgram (kind);
    // Stops every other dialog here, and also a slot outside 0 to programsPerBank - 1 before it is
    // used to write to the bank.
    if (dialogId != LIBDLG_PRESET_RENAME || ! juce::isPositiveAndBelow (kind, ProgramFormat::programsPerBank))
        return;
    const auto text = textDialog->getName();
    {
        const EngineLock::ScopedLockType sl (processor->midiState.lock);
        auto& bank = processor->midiState.programBank;
        // An emptied name field keeps the old name, while the category is written in either case.
        if (text.isNotEmpty())
            bank.setProgramName (kind, text);
        bank.setProgramCategory (kind, textDialog->category);
    }
    presetList.repaint();
    updateButtons();
}

void Plugin_Bank::textMsgNo (int, int)
{
    textDialog->hide();
}

void Plugin_Bank::textMsgCancel (int, int)
{
    // Declining to drop edits leaves the current program and its edit buffer as they are.
    textDialog->hide();
}

//==============================================================================
void Plugin_Bank::showSetCurrent()
{
    if (setCurrentDialog == nullptr)
    {
        setCurrentDialog = std::make_unique<TextSetCurCont> (processor);
        addChildComponent (*setCurrentDialog);
        setCurrentDialog->addListener (this);
    }
    setCurrentDialog->toFront (false);
    setCurrentDialog->nameEditor.setVisible (true);
    setCurrentDialog->setBounds (getLocalBounds());
    setCurrentDialog->setVisible (true);
    // Filled at each opening, not just at creation, so names changed by a rename or a load since
    // the last time are picked up.
    setCurrentDialog->fillNames();
}

void Plugin_Bank::setCurAccepted (int slot)
{
    const auto name = setCurrentDialog->nameEditor.getText();
    setCurrentDialog->setVisible (false);
    setCurrentDialog->setBounds (-100, -100, 50, 50);

    // The edit buffer is copied into a local program so that the new name goes into the stored
    // copy and not into the buffer itself. Reading and storing share one lock, so no edit can slip
    // in between.
    DSI_Program program;
    {
        const EngineLock::ScopedLockType sl (processor->midiState.lock);
        program.setDataFromBlock (processor->midiState.programBank.getEditBufferBlock());
        program.setName (name);
        processor->midiState.programBank.setProgramFromBlock (slot, program.getDataBlock());
    }
    // Called after the slot is written and the lock released; the other way round, the slot would
    // become current while still holding its old program.
    processor->setCurrentProgram (slot);
    presetList.repaint();
    updateButtons();
}

void Plugin_Bank::setCurCancelled()
{
    // Nothing has been written to the bank before acceptance, so hiding the dialog is all that
    // cancelling takes.
    setCurrentDialog->setVisible (false);
    setCurrentDialog->setBounds (-100, -100, 50, 50);
}
