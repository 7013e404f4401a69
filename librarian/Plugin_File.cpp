/*
 * Shows the engine's Program Bank as list rows and reports clicks to the page. A row leads through
 * rowRecords to its slot, and names and categories are read from the bank under the engine's lock
 * when asked for. A click stores the selection before it notifies the listeners, which can then
 * read selectedSlot. A program-bank file is first loaded into a temporary bank, from which
 * copyPrograms() fills the slots.
 */
#include "librarian/Plugin_File.h"
#include "engine/host/TavrinAudioProcessor.h"
#include "model/ui/FileMan.h"

Plugin_File::Plugin_File (TavrinAudioProcessor& owner)
    : processor (owner)
{
}

void Plugin_File::addListener (PlugFileListener* listener)
{
    const juce::ScopedLock sl (listenerLock);
    listeners.addIfNotAlreadyThere (listener);
}

void Plugin_File::notify (int code)
{
    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->plugFileChanged (code, 0);
}

void Plugin_File::doubleClicked()
{
    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->plugFileDoubleClicked (0, 0);
}

// Makes row n stand for slot n. rowCount starts at 0, so selectRow() and showRow() refuse rows
// until this has run. The highlight is dropped, but selectedSlot keeps its value.
void Plugin_File::columnsChanged()
{
    selectedRow = -1;
    rowRecords.clearQuick();
    for (int slot = 0; slot < ProgramFormat::programsPerBank; ++slot)
        rowRecords.add (slot);
    rowCount = rowRecords.size();
}

void Plugin_File::selectRow (int row)
{
    if (! juce::isPositiveAndBelow (row, rowCount))
        return;
    selectedRow = row;
    selectedSlot = rowRecords[row];
    repaint();
    notify (PLUGFILE_ROW_SELECTED);
}

// Unlike selectRow(), this notifies no listener, so the highlight can move without being taken for
// a click.
void Plugin_File::showRow (int row)
{
    if (! juce::isPositiveAndBelow (row, rowCount) || row == selectedRow)
        return;
    selectedRow = row;
    selectedSlot = rowRecords[row];
    setTopRow (row);
    repaint();
}

// The column whose right neighbour's span holds x; columnCount when none does.
int Plugin_File::columnAt (int x) const
{
    int left = 0;
    for (int i = 0; i < columnCount; ++i)
    {
        const int next = columnWidths[i + 1];
        if (x > left && x < left + next)
            return i;
        left += columnWidths[i];
    }
    return columnCount;
}

void Plugin_File::rowPressed (int row, const juce::MouseEvent& e)
{
    // Selecting comes first, so selectedSlot already holds the clicked slot when the right-click
    // code goes out.
    selectRow (row);
    if (e.mods.isRightButtonDown())
        notify (columnAt (e.x) == 2 ? PLUGFILE_RIGHT_CATEGORY : PLUGFILE_RIGHT_ROW);
}

juce::String Plugin_File::getRowName (int row) const
{
    const EngineLock::ScopedLockType sl (processor.midiState.lock);
    return processor.midiState.programBank.getProgramName (rowRecords[row]);
}

int Plugin_File::getRowCategory (int row) const
{
    const EngineLock::ScopedLockType sl (processor.midiState.lock);
    const auto& data = processor.midiState.programBank.getBankData();
    const auto at = rowRecords[row] * ProgramFormat::recordSize + ProgramFormat::categoryByte;
    return at < data.size() ? data[at] : 0;
}

// The Program Bank keeps its 99 slots: programs past the 99th are not copied.
void Plugin_File::copyPrograms (const Bank_Program& bank, int count)
{
    const auto& source = bank.getBankData();
    auto& engine = processor.midiState;
    const EngineLock::ScopedLockType sl (engine.lock);
    for (int i = 0, n = juce::jmin (count, ProgramFormat::programsPerBank); i < n; ++i)
    {
        // The record starts zeroed: a source that ends inside it leaves zeros in the rest, and one
        // that ends before it still overwrites the slot, with zeros only.
        juce::MemoryBlock record ((size_t) ProgramFormat::recordSize, true);
        const auto start = i * ProgramFormat::recordSize;
        const auto available = juce::jlimit (0, ProgramFormat::recordSize, source.size() - start);
        if (available > 0)
            record.copyFrom (source.begin() + start, 0, (size_t) available);
        engine.programBank.setProgramFromBlock (i, record);
    }
}

void Plugin_File::loadProgramBankFile (std::function<void (bool)> onDone)
{
    auto fileMan = std::make_shared<FileMan>();
    // The callback shares ownership of fileMan, so the parser and the file bytes are still there
    // when it runs. If the list is gone by then, onDone is not called.
    fileMan->browse (FileMan::openDialog, FileMan::loadProgramBank, {},
                     [self = juce::WeakReference<Plugin_File> (this), fileMan, onDone] (bool chosen)
    {
        if (self == nullptr)
            return;
        // Stays false after a cancel, an unreadable file or a file without dumps, and the Program
        // Bank is then left as it was.
        bool copied = false;
        if (chosen && fileMan->readBankFile (fileMan->chosenPath))
        {
            const auto* parser = fileMan->getParser();
            const int dumps = parser != nullptr ? parser->getDumpCount() : 0;
            if (dumps > 0)
            {
                Bank_Program bank { juce::String() };
                bank.loadFromSysexBank (juce::Array<juce::uint8> (fileMan->fileBytes));
                self->copyPrograms (bank, dumps);
                copied = true;
            }
        }
        onDone (copied);
    });
}
