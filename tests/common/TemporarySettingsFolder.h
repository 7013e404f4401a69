#pragma once

#include "model/AppDataFiles.h"
#include "model/PortSettingsFile.h"

/** Points the system's settings folder at a fresh temporary folder for as long as it lives, so a
    test never reads or writes the user's own files. */
class TemporarySettingsFolder
{
public:
    TemporarySettingsFolder()
        : folder (juce::File::createTempFile ("tavrin-settings")),
          override (folder.getChildFile ("RuzaVottings"))
    {
        folder.createDirectory();
    }

    ~TemporarySettingsFolder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return getSettingsFolder().getChildFile (name); }

    void write (const juce::String& name, const juce::MemoryBlock& bytes) const
    {
        getSettingsFolder().createDirectory();
        file (name).replaceWithData (bytes.getData(), bytes.getSize());
    }

    /** The MIDI port choice that the next engine started opens. */
    void writePortChoice (const juce::String& input, const juce::String& output, const juce::String& sysexOption = "0") const
    {
        write ("dod2plports.dat", PortSettingsFile::build ({ input, output, "NONE", sysexOption }));
    }

    juce::MemoryBlock read (const juce::String& name) const
    {
        juce::MemoryBlock bytes;
        file (name).loadFileAsData (bytes);
        return bytes;
    }

private:
    juce::File folder;
    ScopedSettingsFolderOverride override;
};
