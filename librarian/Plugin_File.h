#pragma once

#include "librarian/LibListView.h"

class Bank_Program;
class TavrinAudioProcessor;

// What the preset list tells its page; the selected slot travels in Plugin_File::selectedSlot.
enum PlugFileCode
{
    PLUGFILE_ROW_SELECTED = 65,
    PLUGFILE_RIGHT_CATEGORY = 88,
    PLUGFILE_RIGHT_ROW = 90
};

class PlugFileListener
{
public:
    virtual ~PlugFileListener() = default;
    virtual void plugFileChanged (int code, int value) = 0;
    virtual void plugFileDoubleClicked (int, int) = 0;
};

/** The list of the PRESET BANK page: one row for each of the Program Bank's 99 programs. It also
    fills the Program Bank from an instrument bank or a program-bank file. Message thread only. */
class Plugin_File : public LibListView
{
public:
    explicit Plugin_File (TavrinAudioProcessor& processor);

    void addListener (PlugFileListener* listener);
    void selectRow (int row);
    void showRow (int row);

    // Program Bank slots 0 .. count - 1 := the first programs of `bank` (at most 99).
    void copyPrograms (const Bank_Program& bank, int count);
    // Open dialog for a program-bank file; onDone (copied) runs once it has closed.
    void loadProgramBankFile (std::function<void (bool copied)> onDone);

    juce::Array<int> rowRecords;
    int rowCount = 0;
    int selectedRow = -1;
    int selectedSlot = -1;

protected:
    int getNumRows() const override { return rowCount; }
    int getSelectedRowIndex() const override { return selectedRow; }
    juce::String getRowName (int row) const override;
    int getRowCategory (int row) const override;
    void rowPressed (int row, const juce::MouseEvent& e) override;
    void doubleClicked() override;
    void columnsChanged() override;

private:
    void notify (int code);
    int columnAt (int x) const;

    TavrinAudioProcessor& processor;
    juce::Array<PlugFileListener*> listeners;
    juce::CriticalSection listenerLock;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Plugin_File)
    JUCE_DECLARE_NON_COPYABLE (Plugin_File)
};
