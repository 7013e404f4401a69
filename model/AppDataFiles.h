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

// Replaces the file's content with the block, creating missing folders. The bytes go to a
// temporary file beside it first, which then takes the file's place, so a failed or interrupted
// write leaves the old file whole. Returns false when the file could not be written.
bool replaceFileWithData (const juce::File& file, const juce::MemoryBlock& data);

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
