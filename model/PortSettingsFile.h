#pragma once

#include <juce_core/juce_core.h>

// The MIDI port choice in "dod2plports.dat": input name 0x0F, output name 0x10, third name 0x11,
// system-exclusive size option (decimal) 0x12. Names are stored as UTF-8, which is byte for byte
// the same as the older one-byte-per-character form for plain ASCII names; files of that older
// form that are not valid UTF-8 are read one byte per character.
namespace PortSettingsFile
{
enum Field { inputName = 0, outputName, thirdName, sysexOption, numFields };

// The entries the list starts with: "NONE", "NONE", "NONE", "0".
void appendDefaults (juce::StringArray& settings);

// Reads a file's bytes (3 or more) into the first four entries, padding the list with the
// defaults first; a field whose separator is missing keeps its entry. Returns the size option
// read from the fourth field (0 when it is missing, empty or 0).
int read (const juce::MemoryBlock& fileContent, juce::StringArray& settings);

juce::MemoryBlock build (const juce::StringArray& settings);
}
