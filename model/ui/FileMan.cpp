/*
 * Turns an operation number into a dialog title and file patterns, shows the dialog and keeps the
 * chosen path. The combined browse-and-read methods then load that file into fileBytes and pass it
 * through a new parser, and their callback reports true only if a file was chosen and also parsed.
 * The results stay in the members for the caller to pick up.
 */
#include "model/ui/FileMan.h"
#include "model/AppDataFiles.h"
#include "model/ProgramFiles.h"

namespace
{
struct FileManOp
{
    int op;
    const char* title;
    const char* patterns;  // separated by ";"
};

const FileManOp fileManOps[] = {
    { 1, "Load Single Pro 2 Program", "*.p_2p;*.syx" },
    { 2, "Load Pro 2 Main Settings", "*.p_2m;*.syx" },
    { 3, "Load Pro 2 Program Bank", "*.p_2b;*.syx" },
    { 4, "Load Pro 2 Program Library", "*.p_2l;*.p_2b" },
    { 5, "Load Sequence Templates", "*.p_2s" },
    { 6, "Load Pro 2 Data", "*.dod2" },
    { 7, "Load Sysex File", "*.syx" },
    { 10, "Load FX Preset Bank", "*.fxb" },
    { 11, "Load FX Preset", "*.fxp" },
    { 101, "Save Pro 2 Program", "*.p_2p;*.syx" },
    { 102, "Save Pro 2 Main Settings", "*.p_2m;*.syx" },
    { 103, "Save Pro 2 Program Bank", "*.p_2b;*.syx" },
    { 104, "Save Pro 2 Program Library", "*.p_2l" },
    { 105, "Save Sequence Templates", "*.p_2s" },
    { 106, "Save Pro 2 Data", "*.dod2" },
    { 110, "Save FX Preset Bank", "*.fxb" },
    { 111, "Save FX Preset", "*.fxp" },
};
}

void FileMan::setupChooser (int op)
{
    wildcards.clear();
    for (auto& entry : fileManOps)
        if (entry.op == op)
        {
            wildcards.addTokens (entry.patterns, ";", {});
            title = entry.title;
        }
}

void FileMan::browse (int mode, int op, const juce::String& defaultFileName, BrowseCallback onDone)
{
    setupChooser (op);
    // The title and patterns have already been changed by this point, even for a refused mode.
    if (mode != openDialog && mode != saveDialog)
    {
        onDone (false);
        return;
    }

    // For loadProgram the filter becomes "*.p_2p;*.syx;".
    FileDialogPresenter::Request request { mode == saveDialog, title, wildcards.joinIntoString (";") + ";", {} };
    if (request.save)
        request.initialFile = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (defaultFileName);

    FileDialogPresenter::show (request, [self = juce::WeakReference<FileMan> (this), save = request.save, onDone] (const juce::File& chosen)
    {
        // This check must come before onDone as well, since the callbacks of the browseAndRead
        // methods use this FileMan themselves.
        if (self == nullptr)
            return;
        const bool wasChosen = chosen != juce::File();
        if (wasChosen)
            self->chosenPath = save ? self->completeSaveName (chosen) : chosen.getFullPathName();
        onDone (wasChosen);
    });
}

// A name without an extension of at least two characters after its dot gets the op's first one.
juce::String FileMan::completeSaveName (const juce::File& chosen) const
{
    const auto path = chosen.getFullPathName();
    const auto name = chosen.getFileName();
    const auto dot = name.lastIndexOfChar ('.');
    // The length includes the dot: "lead.syx" gives 4 and is kept, while "lead.x" gives 2 and
    // becomes "lead.x.p_2p" when saving a program.
    const auto extensionLength = dot < 0 ? 0 : name.length() - dot;
    if (extensionLength >= 3 || wildcards.isEmpty())
        return path;
    return path + wildcards[0].fromFirstOccurrenceOf ("*", false, false);
}

juce::Array<juce::uint8> FileMan::readFileBytes (const juce::String& path)
{
    fileBytes.clear();
    // juce::File expects an absolute path, so this is tested before one is built from the text.
    // The size is checked before anything is loaded.
    if (! juce::File::isAbsolutePath (path) || juce::File (path).getSize() > maximumFileSize)
        return {};

    const auto content = loadFileData (juce::File (path));
    return { static_cast<const juce::uint8*> (content.getData()), (int) content.getSize() };
}

bool FileMan::readSingleProgram (const juce::String& path)
{
    fileBytes = readFileBytes (path);
    // Replacing the parser deletes the previous one, so a pointer from getParser does not survive
    // another read. The new parser stays even if the read fails.
    parser = std::make_unique<DSI_Program>();
    juce::Array<juce::uint8> message;
    if (! ProgramFiles::readSingleProgram (fileBytes, message, *parser))
        return false;
    // Reached only on success; a failed read leaves the earlier programBytes in place.
    programBytes = message;
    return true;
}

void FileMan::browseAndReadProgram (BrowseCallback onDone)
{
    // Cleared before the dialog opens, so a cancelled or failed load leaves no earlier program
    // behind.
    programBytes.clear();
    browse (openDialog, loadProgram, {}, [this, onDone] (bool chosen)
    {
        onDone (chosen && readSingleProgram (chosenPath));
    });
}

bool FileMan::readBankFile (const juce::String& path)
{
    parser = std::make_unique<DSI_Program>();
    fileBytes = readFileBytes (path);
    if (! ProgramFiles::readProgramBank (fileBytes, *parser))
        return false;
    // The file's raw bytes give way to the parser's data only on success; after a failure they are
    // still in fileBytes.
    fileBytes = parser->getData();
    return true;
}

void FileMan::browseAndReadBank (BrowseCallback onDone)
{
    browse (openDialog, loadProgramBank, {}, [this, onDone] (bool chosen)
    {
        onDone (chosen && readBankFile (chosenPath));
    });
}
