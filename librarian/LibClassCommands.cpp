/*
 * Carries out the page's commands, many of them in two halves: an ask method opens the shared
 * dialog and returns, and textMsgYes or textMsgNo later picks the next step from the dialog id and
 * kind. Imports first fill the library's import buffer, then offerImport settles whether they are
 * appended or taken in place of the current records. Questions about one record work on the copy
 * in askedRecord, because the library can change while the dialog is open. Engine data is copied
 * under the engine's lock, which is released before a dialog or menu opens.
 */
#include "librarian/LibClass.h"
#include "engine/host/TavrinAudioProcessor.h"
#include "model/ui/FileMan.h"
#include "model/ui/PopupMenuPresenter.h"

void LibClass::askQuestion (const juce::String& message, const juce::String& cancelText, const juce::String& yesText,
                            const juce::String& noText, int dialogId, int kind)
{
    // One dialog serves all questions, so a new question takes the place of an open one. It is
    // created and given its listener once, on first use.
    if (dialog == nullptr)
    {
        dialog = std::make_unique<TextInputCont>();
        addChildComponent (*dialog);
        dialog->addListener (this);
    }
    dialog->toFront (false);
    // An earlier askText may have left the name field visible; askText shows it again after this
    // call.
    dialog->nameEditor.setVisible (false);
    dialog->setBounds (getLocalBounds());
    dialog->setVisible (true);
    dialog->show (message.trimEnd(), {}, cancelText, yesText, noText, -1, dialogId, kind);
}

void LibClass::askText (const juce::String& message, const juce::String& name, int category,
                        const juce::String& cancelText, const juce::String& okText, int dialogId)
{
    // askQuestion creates and places the dialog but hides the name field and passes no name or
    // category, so the field is shown and show is called a second time with both.
    askQuestion (message, cancelText, okText, {}, dialogId, 0);
    dialog->nameEditor.setVisible (true);
    dialog->show (message.trimEnd(), name, cancelText, okText, {}, category, dialogId, 0);
}

void LibClass::showNotice (const juce::String& message)
{
    // OK takes the place of the NO button, so it is answered by textMsgNo, where this id matches
    // no branch and the dialog just closes.
    askQuestion (message, {}, {}, "OK", LIBDLG_NOTICE, 0);
}

//==============================================================================
void LibClass::showLoadMenu()
{
    juce::PopupMenu menu;
    menu.addItem (LIBMENU_LIBRARY_FILE, "From Library File");
    menu.addItem (LIBMENU_BANK_FILE, "From Program Bank File");
    {
        const EngineLock::ScopedLockType sl (processor->midiState.lock);
        for (int b = 0; b < 6; ++b)
        {
            // Separators come before banks 0 and 3, which makes two groups of three.
            if (b % 3 == 0)
                menu.addSeparator();
            // The bank number is carried in the item id: bank 3 becomes 103, and the callback
            // subtracts LIBMENU_BANK to get 3 back.
            menu.addItem (LIBMENU_BANK + b, processor->midiState.banks[b].getName());
        }
    }
    menu.addSeparator();
    menu.addItem (LIBMENU_PRESET_BANK, "Import from FX Preset Bank");

    PopupMenuPresenter::show (menu, getButton (LIBBUT_LOAD_LIBRARY), [self = juce::WeakReference<LibClass> (this)] (int id)
    {
        if (self == nullptr)
            return;
        if (id >= LIBMENU_BANK && id < LIBMENU_BANK + 6)
        {
            {
                // The lock covers the import because it reads the bank in place. It ends before
                // offerImport, which may open a dialog.
                const EngineLock::ScopedLockType sl (self->processor->midiState.lock);
                self->library.importBank (self->processor->midiState.banks[id - LIBMENU_BANK], ProgramFormat::programsPerBank);
            }
            self->offerImport();
        }
        else if (id == LIBMENU_LIBRARY_FILE)
            self->importLibraryFile ([self] (bool imported) { if (self != nullptr && imported) self->offerImport(); });
        else if (id == LIBMENU_BANK_FILE)
            self->library.importProgramBankFile ([self] { if (self != nullptr && self->library.hasImport()) self->offerImport(); });
        else if (id == LIBMENU_PRESET_BANK)
            self->importPresetBank();
        self->updateButtons();
    });
}

// A chosen file without a program the library can read is refused with a notice, adding nothing.
void LibClass::importLibraryFile (std::function<void (bool)> onDone)
{
    auto fileMan = std::make_shared<FileMan>();
    fileMan->browse (FileMan::openDialog, FileMan::loadProgramLibrary, {},
                     [self = juce::WeakReference<LibClass> (this), fileMan, onDone] (bool chosen)
    {
        if (self == nullptr)
            return;
        // Cleared first, so that hasImport below speaks for this file alone. A cancelled dialog
        // then gives false without a notice.
        self->library.importBuffer.reset();
        if (chosen)
            self->library.importFromFile (juce::File (fileMan->chosenPath));
        const bool imported = self->library.hasImport();
        if (chosen && ! imported)
            self->showNotice ("This file holds no Pro 2 programs.");
        onDone (imported);
    });
}

void LibClass::importPresetBank()
{
    juce::Array<juce::uint8> bank;
    {
        const EngineLock::ScopedLockType sl (processor->midiState.lock);
        // Copied under the lock, so the import itself can run after the lock is released.
        bank = processor->midiState.programBank.getBankData();
    }
    library.importBankData (bank, ProgramFormat::programsPerBank);
    offerImport();
}

void LibClass::offerImport()
{
    // An empty library has nothing to append to or save, so the import is taken without a
    // question.
    if (library.numRecords() == 0)
    {
        library.mergeImport (false);
        updateButtons();
        return;
    }
    // YES appends. NO leads to a second question, kind 6, about saving the current library: its
    // YES saves and then replaces, its NO replaces at once. CANCEL at either step leaves the
    // library alone.
    askQuestion ("Append Programs?", "CANCEL", "YES", "NO", LIBDLG_APPEND, 5);
}

// The step after a save goes ahead only when the library was written: a cancelled chooser or a
// failed write keeps the library as it is.
void LibClass::saveThen (std::function<void()> afterSave)
{
    library.saveLibraryAs ([self = juce::WeakReference<LibClass> (this), afterSave] (bool chosen, bool written)
    {
        // This check also protects afterSave, since the steps passed in by textMsgYes capture the
        // page as a plain pointer.
        if (self == nullptr)
            return;
        // A cancelled chooser arrives as chosen false and gets no notice; a failed write does.
        if (chosen && ! written)
            self->showNotice ("The library file could not be written.");
        if (written && afterSave != nullptr)
            afterSave();
        self->updateButtons();
    });
}

void LibClass::saveLibraryAs()
{
    saveThen (nullptr);
}

void LibClass::askClearAll()
{
    // The question's YES clears after a successful save, and its NO clears without saving.
    if (library.numRecords() >= 1)
        askQuestion ("Save Current Library?", "CANCEL", "YES", "NO", LIBDLG_CLEAR, 6);
    else
        library.clearLibrary();
    updateButtons();
}

void LibClass::askRename()
{
    if (! hasValidSelection())
        return;
    // The copy is taken before the dialog opens, and applyRename later looks for this record.
    askAbout (library.selectedRecord);
    const auto name = RecordBlock::getRecordName (library.records, library.selectedRecord);
    askText ("Rename " + name + ":", name, RecordBlock::getRecordCategory (library.records, library.selectedRecord),
             "CANCEL", "OK", LIBDLG_RENAME);
}

// A rename keeps its program: one that the other instance deleted or changed meanwhile is added
// again under the new name, beside the other's version, as a merge keeps both changes.
void LibClass::applyRename()
{
    const auto text = dialog->getName();
    // An empty name leaves the record as it was, including its category.
    if (text.isNotEmpty() && askedRecord.getSize() > 0)
    {
        auto index = findAskedRecord();
        if (index < 0)
        {
            // The count is read before the append, because it is the new record's index: with 40
            // records, 0 to 39, the added one is 40.
            index = library.numRecords();
            library.records.append (askedRecord.getData(), askedRecord.getSize());
        }
        RecordBlock::setRecordName (library.records, index, text);
        RecordBlock::setRecordCategory (library.records, index, dialog->category);
        library.recordsChanged();
        // The list is rebuilt because the new category can move the record into or out of the
        // current filter.
        categoryChosen (library.filterCategory);
        library.repaint();
        library.modified = true;
    }
    updateButtons();
}

void LibClass::askDelete()
{
    if (! hasValidSelection())
        return;
    askAbout (library.selectedRecord);
    askQuestion ("Delete " + RecordBlock::getRecordName (library.records, library.selectedRecord) + " ?",
                 "CANCEL", "OK", {}, LIBDLG_DELETE, 0);
    updateButtons();
}

// Only the record asked about is deleted. One that the other instance changed meanwhile is asked
// about again as it is now; one it deleted is gone already.
void LibClass::deleteAsked()
{
    if (const auto index = findAskedRecord(); index >= 0)
        library.deleteRecord (index);
    else
        askDelete();
    updateButtons();
}

void LibClass::askAbout (int record)
{
    askedRecord = RecordBlock::getRecord (library.records, record);
}

// The selected record when it still is the one asked about, else the first equal one; -1 when the
// library holds it no more.
int LibClass::findAskedRecord() const
{
    // An empty block has no bytes for findRecord to compare.
    if (askedRecord.getSize() == 0)
        return -1;
    // Matters for duplicates: with equal records at 3 and 7 and row selection on 7, the answer
    // acts on 7 rather than on 3.
    if (hasValidSelection() && RecordBlock::getRecord (library.records, library.selectedRecord) == askedRecord)
        return library.selectedRecord;
    return RecordBlock::findRecord (library.records, static_cast<const juce::uint8*> (askedRecord.getData()));
}

void LibClass::addCurrent()
{
    juce::Array<juce::uint8> program;
    juce::String name;
    {
        // Program and name are read under one lock, so they belong to the same state of the edit
        // buffer.
        const EngineLock::ScopedLockType sl (processor->midiState.lock);
        program = processor->midiState.programBank.getEditBuffer();
        name = processor->midiState.programBank.getEditBufferName().trimEnd();
    }
    const int category = program[ProgramFormat::categoryByte];
    if (RecordBlock::containsRecord (library.records, program.begin()))
        askQuestion (name + " Program already exists in the library.", {}, {}, "OK", LIBDLG_NOTICE, 0);
    else
        askText ("Program name:", name, category, "CANCEL", "OK", LIBDLG_ADD);
}

// The stored record (new, or the identical one already there) is selected when listed, and
// becomes the current program with the entered name and category. It holds the edits under their
// new name, so it is applied before the selection, which then finds nothing unstored to ask about.
void LibClass::addCurrentProgram (const juce::String& name, int category)
{
    juce::Array<juce::uint8> program;
    {
        const EngineLock::ScopedLockType sl (processor->midiState.lock);
        // The edit buffer is read again here, so changes made while the name dialog was open are
        // stored too.
        program = processor->midiState.programBank.getEditBuffer();
    }
    // The chosen category goes into the program's bytes, while the name is passed to addProgram
    // separately.
    program.set (ProgramFormat::categoryByte, (juce::uint8) category);
    const auto index = library.addProgram (name.isEmpty() ? juce::String ("Untitled") : name,
                                           juce::MemoryBlock (program.begin(), (size_t) program.size()));
    const auto row = library.rowOfRecord (index);
    // A negative row means the record is not in the current list; it is then stored but neither
    // applied nor selected.
    if (row >= 0)
    {
        applyRecord (index);
        library.selectRow (row);
    }
    updateButtons();
}

//==============================================================================
void LibClass::textMsgYes (int dialogId, int kind)
{
    const auto enteredName = dialog->getName();
    const int enteredCategory = dialog->category;
    // Hidden before the branches run, because some of them open the dialog again: deleteAsked may
    // repeat its question. Hiding it afterwards would close the new one.
    dialog->hide();
    if (dialogId == LIBDLG_ADD)
        addCurrentProgram (enteredName, enteredCategory);
    else if (dialogId == LIBDLG_APPEND && kind == 5)
    {
        library.mergeImport (true);
        updateButtons();
    }
    else if (dialogId == LIBDLG_APPEND && kind == 6)
        saveThen ([this] { library.mergeImport (false); });
    else if (dialogId == LIBDLG_CLEAR && kind == 6)
        saveThen ([this] { library.clearLibrary(); });
    else if (dialogId == LIBDLG_DELETE)
        deleteAsked();
    else if (dialogId == LIBDLG_RENAME)
        applyRename();
    else if (dialogId == LIBDLG_DISCARD_EDITS)
        applyProgram (askedRecord);   // also when a merge took it from the library meanwhile
}

void LibClass::textMsgNo (int dialogId, int kind)
{
    // The dialog must close first here as well, since NO to appending opens the save question in
    // the same dialog.
    dialog->hide();
    if (dialogId == LIBDLG_APPEND && kind == 5)
        askQuestion ("Save the Current Library?", "CANCEL", "YES", "NO", LIBDLG_APPEND, 6);
    else if (dialogId == LIBDLG_APPEND && kind == 6)
        library.mergeImport (false);
    else if (dialogId == LIBDLG_CLEAR && kind == 6)
        library.clearLibrary();
    updateButtons();
}

void LibClass::textMsgCancel (int, int)
{
    // Nothing else is undone: the import buffer and askedRecord keep their contents, and the next
    // askAbout overwrites the record.
    dialog->hide();
}
