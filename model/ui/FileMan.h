#pragma once

#include "model/DSI_Program.h"
#include "model/ui/FileDialogPresenter.h"
#include <memory>

/** Asks the user for files and reads program files: the file dialog of a numbered operation
    (title and file patterns), and single-program and program-bank files read through a
    DSI_Program parser. What the caller then does with the program or the bank is the caller's.

    Dialogs are asynchronous: the browse operations answer through a callback once the dialog has
    closed; the callback is not called when the FileMan has been deleted meanwhile. Message
    thread only.
*/
class FileMan
{
public:
    enum Mode { openDialog = 98, saveDialog = 99 };

    // Operation numbers of the dialogs.
    enum Op
    {
        loadProgram = 1, loadMainSettings = 2, loadProgramBank = 3, loadProgramLibrary = 4, loadSequenceTemplates = 5,
        loadData = 6, loadSysexFile = 7, loadPresetBank = 10, loadPreset = 11,
        saveProgram = 101, saveMainSettings = 102, saveProgramBank = 103, saveProgramLibrary = 104,
        saveSequenceTemplates = 105, saveData = 106, savePresetBank = 110, savePreset = 111
    };

    using BrowseCallback = std::function<void (bool chosen)>;

    FileMan() = default;

    // wildcards := the op's patterns, title := its title; an unknown op leaves the patterns empty
    // and the title unchanged.
    void setupChooser (int op);

    // Shows the dialog; a chosen file becomes chosenPath (a save without a proper extension gets
    // the op's first one). Any mode but 98 and 99 answers false at once.
    void browse (int mode, int op, const juce::String& defaultFileName, BrowseCallback onDone);

    // The file's whole content (empty for a missing, unreadable or oversized file, or a folder).
    juce::Array<juce::uint8> readFileBytes (const juce::String& path);

    bool readSingleProgram (const juce::String& path);
    void browseAndReadProgram (BrowseCallback onDone);
    bool readBankFile (const juce::String& path);
    void browseAndReadBank (BrowseCallback onDone);

    // The parser made by the last read; null before the first.
    DSI_Program* getParser() const noexcept { return parser.get(); }

    juce::Array<juce::uint8> programBytes;  // the message taken from the last single-program file
    juce::Array<juce::uint8> fileBytes;     // the last file read; after a bank read, the dumps
    juce::String chosenPath;
    juce::String title;
    juce::StringArray wildcards;

    // Larger files are no program files; they are not read into memory.
    static constexpr juce::int64 maximumFileSize = 16 * 1024 * 1024;

private:
    juce::String completeSaveName (const juce::File& chosen) const;

    std::unique_ptr<DSI_Program> parser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FileMan)
    JUCE_DECLARE_NON_COPYABLE (FileMan)
};
