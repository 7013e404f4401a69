/*
 * Connects the library's records to the list on screen and to its listeners. Rows are looked up
 * through rowRecords, which turns a row number into a record index, so the list need not show the
 * records one for one. A selection is stored first and announced afterwards. The file dialogs
 * report through callbacks that do nothing once the list is gone.
 */
#include "librarian/HlvFile.h"
#include "model/Bank_Program.h"
#include "model/ui/FileMan.h"

void HlvFile::addListener (HlvFileListener* listener)
{
    const juce::ScopedLock sl (listenerLock);
    listeners.addIfNotAlreadyThere (listener);
}

void HlvFile::notify (int code, int value)
{
    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->hlvFileChanged (code, value);
}

void HlvFile::doubleClicked()
{
    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->hlvFileDoubleClicked (0, 0);
}

void HlvFile::selectRow (int row)
{
    if (! juce::isPositiveAndBelow (row, rowCount))
        return;
    selectedRow = row;
    // Listeners read selectedRecord back from here, so it is set before notify. If a filter lists
    // records 4 and 9, row 1 stores 9.
    selectedRecord = rowRecords[row];
    repaint();
    notify (HLVFILE_ROW_SELECTED, selectedRecord);
}

void HlvFile::rowsChanged()
{
    topRow = 0;
    scrollPosition = 0;
    repaint();
}

juce::String HlvFile::getRowName (int row) const
{
    return RecordBlock::getRecordName (records, rowRecords[row]);
}

int HlvFile::getRowCategory (int row) const
{
    return RecordBlock::getRecordCategory (records, rowRecords[row]);
}

void HlvFile::importBank (const Bank_Program& bank, int count)
{
    importBankData (bank.getBankData(), count);
}

void HlvFile::importProgramBankFile (std::function<void()> onDone)
{
    // Emptied before the dialog opens, so a cancel or an unreadable file leaves no earlier import
    // for the caller to find.
    importBuffer.reset();
    auto fileMan = std::make_shared<FileMan>();
    fileMan->browse (FileMan::openDialog, FileMan::loadProgramBank, {},
                     [self = juce::WeakReference<HlvFile> (this), fileMan, onDone] (bool chosen)
    {
        if (self == nullptr)
            return;
        if (chosen && fileMan->readBankFile (fileMan->chosenPath))
            self->importProgramDumps (fileMan->fileBytes);
        onDone();
    });
}

void HlvFile::saveLibraryAs (std::function<void (bool, bool)> onDone)
{
    auto fileMan = std::make_shared<FileMan>();
    // The callback shares ownership of fileMan, which keeps the chosen path readable until the
    // dialog has closed.
    fileMan->browse (FileMan::saveDialog, FileMan::saveProgramLibrary, "Untitled",
                     [self = juce::WeakReference<HlvFile> (this), fileMan, onDone] (bool chosen)
    {
        if (self == nullptr)
            return;
        bool written = false;
        if (chosen)
        {
            written = self->saveLibrary (juce::File (fileMan->chosenPath));
            self->libraryPath = fileMan->chosenPath;
        }
        onDone (chosen, written);
    });
}
