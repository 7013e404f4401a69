#pragma once

#include "librarian/LibClass.h"
#include "tests/common/ScopedUnopenableFiles.h"
#include "tests/common/ScriptedFileDialog.h"
#include "tests/common/ScriptedMenuPresenter.h"

/** What a user does on a library page, as one message: the random library test sends these to
    the page of its own process and to the page of its second process alike. */
struct PageCommand
{
    enum class Kind
    {
        open,
        close,          // number: the room left on the disk in bytes, or -1
        add,            // record: the edit buffer stored and added under `text`
        askAbout,       // number: the button (RENAME or DELETE); category: which row, modulo their count
        replaceEdits,   // record: unstored edits; category: which row is then selected
        enterText,      // text and category into the open dialog
        answer,         // number: the dialog's button, one of the Answer values
        loadFile,       // text: the path of a library file chosen through LOAD
        clear,          // CLEAR ALL, without saving first
        write,          // the background write now; number: the room left on the disk, or -1
        runTimers,      // number: milliseconds of the message loop, the page's timers running
        showState
    };
    enum Answer { ok, cancel, no };

    Kind kind = Kind::showState;
    int number = -1;
    int category = 0;
    juce::String text;
    juce::MemoryBlock record;
    // How open, close, write and runTimers find the files: openable, or not (the test takes the
    // library file's permissions away for byPermissions).
    ScopedUnopenableFiles::Way unopenable = ScopedUnopenableFiles::Way::none;

    static PageCommand make (Kind kind, int number = -1, int category = 0, const juce::String& text = {},
                             const juce::MemoryBlock& record = {});
    juce::MemoryBlock toBytes() const;
    static PageCommand fromBytes (const juce::MemoryBlock& bytes);
};

/** What the page shows after a command. */
struct PageState
{
    bool open = false;
    juce::MemoryBlock records;
    juce::Array<int> rows;            // the records of the listed rows
    int selectedRecord = -1;
    juce::String status;              // the page's status line
    bool dialogOpen = false;
    bool unsaved = false;             // the records differ from what the page last read or wrote
    juce::MemoryBlock editBuffer;
    juce::MemoryBlock asked;          // the record the command asked about, if it asked
    juce::String problem;             // what the command found wrong on the page

    juce::MemoryBlock toBytes() const;
    static PageState fromBytes (const juce::MemoryBlock& bytes);
};

/** Drives one library page of a processor through its buttons and dialogs. */
class LibraryPageDriver
{
public:
    LibraryPageDriver (TavrinAudioProcessor& processor, ScriptedMenuPresenter& menus, ScriptedFileDialog& files);
    ~LibraryPageDriver();

    PageState run (const PageCommand& command);
    PageState state() const;

private:
    void act (const PageCommand& command);
    void add (const PageCommand& command);
    void askAbout (const PageCommand& command);
    void replaceEdits (const PageCommand& command);
    void answer (int which);
    void closeOnDisk (const PageCommand& command);
    void writeOnDisk (const PageCommand& command);
    void storeEdits();
    void setEditBuffer (const juce::MemoryBlock& record);
    void click (int id);
    bool dialogOpen() const;

    TavrinAudioProcessor& processor;
    ScriptedMenuPresenter& menus;
    ScriptedFileDialog& files;
    std::unique_ptr<LibClass> page;
    juce::MemoryBlock asked;
    juce::String problem;
};
