#pragma once

#include <juce_core/juce_core.h>

// The system's own files live in one folder, "RuzaVottings" under the user's application-data
// folder; the VST3 and the VST2 module share them.
juce::File getSettingsFolder();
juce::File getPluginSettingsFile();   // "dod2plugst.dat", the settings block
juce::File getBankLibraryFile();      // "Dod2_data.dat", the eight instrument banks
juce::File getMidiPortsFile();        // "dod2plports.dat", the MIDI port choice

// The whole content of a file; empty when the path is empty, names a folder, does not exist
// or cannot be read.
juce::MemoryBlock loadFileData (const juce::File& file);

// A file read that tells a missing file from one that exists but cannot be read (a folder in its
// place, a read error): the second must never be taken for the first and written over.
struct FileContent
{
    enum class State { missing, unreadable, read };
    State state = State::missing;
    juce::MemoryBlock data;
};
FileContent readFileContent (const juce::File& file);

// Keeps the file's content aside as a new copy, "NAME.unusable.EXT", then "NAME.unusable2.EXT"
// and on, in the order the copies are made, so no copy is ever overwritten. Returns the copy,
// or File() on failure.
juce::File keepNewUnusableCopy (const juce::File& file);
// The same, unless a copy holds the content already (a write retried for as long as the file
// stays damaged finds the same content each time); of the copies only the newest
// maxUnusableCopies stay. Returns the copy that holds the content, or File() on failure.
constexpr int maxUnusableCopies = 10;
juce::File keepUnusableCopy (const juce::File& file);
// The file's kept-aside copies, oldest first.
juce::Array<juce::File> findUnusableCopies (const juce::File& file);

// Replaces the file's content with the block, creating missing folders. The bytes go to a
// temporary file beside it first, which takes the file's place only once the disk holds all of
// them (writeFileChecked), so a failed or interrupted write leaves the old file whole and the
// temporary file removed. Returns false when the file could not be written: a short write, a
// full disk, a failed flush or close.
bool replaceFileWithData (const juce::File& file, const juce::MemoryBlock& data);

// Removes what writes of the file and of its kept-aside copies that ended in a crash left: their
// temporary files. Only for a caller that keeps every other writer of them out meanwhile.
void removeWriteLeftovers (const juce::File& file);

// One byte per character: the low eight bits of each character code.
juce::MemoryBlock stringToByteBlock (const juce::String& text);

// Points the settings folder somewhere else while it exists (tests use a temporary folder so
// they never touch the user's files).
class ScopedSettingsFolderOverride
{
public:
    explicit ScopedSettingsFolderOverride (const juce::File& folder);
    ~ScopedSettingsFolderOverride();

private:
    juce::File previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedSettingsFolderOverride)
};
