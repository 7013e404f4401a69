#pragma once

#include "librarian/LibListView.h"
#include "model/ProgramLibrary.h"

class Bank_Program;

// What the library list tells its page.
enum HlvFileCode
{
    HLVFILE_ROW_SELECTED = 201,   // value: the record index of the selected row
    HLVFILE_COUNTS_CHANGED = 202  // value: 100, after every rebuild of the rows
};

class HlvFileListener
{
public:
    virtual ~HlvFileListener() = default;
    virtual void hlvFileChanged (int code, int value) = 0;
    virtual void hlvFileDoubleClicked (int, int) = 0;
};

/** The program library of the LIBRARY page and the list that shows it. Listeners are told
    synchronously, the last added first. Message thread only. */
class HlvFile : public LibListView,
                public ProgramLibrary
{
public:
    HlvFile() = default;

    void addListener (HlvFileListener* listener);
    void selectRow (int row);

    // Imports the first `count` programs of an instrument bank (the caller holds the engine's lock).
    void importBank (const Bank_Program& bank, int count);
    // Open dialog for a program-bank file; its programs go into the import buffer. onDone runs
    // once the dialog has closed.
    void importProgramBankFile (std::function<void()> onDone);
    // Save dialog; onDone (chosen, written) runs once it has closed.
    void saveLibraryAs (std::function<void (bool chosen, bool written)> onDone);

protected:
    int getNumRows() const override { return rowCount; }
    int getSelectedRowIndex() const override { return selectedRow; }
    juce::String getRowName (int row) const override;
    int getRowCategory (int row) const override;
    void rowPressed (int row, const juce::MouseEvent&) override { selectRow (row); }
    void doubleClicked() override;
    void columnsChanged() override { selectedRow = -1; }

    void rowsChanged() override;
    void countsChanged() override { notify (HLVFILE_COUNTS_CHANGED, 100); }

private:
    void notify (int code, int value);

    juce::Array<HlvFileListener*> listeners;
    juce::CriticalSection listenerLock;

    JUCE_DECLARE_WEAK_REFERENCEABLE (HlvFile)
    JUCE_DECLARE_NON_COPYABLE (HlvFile)
};
