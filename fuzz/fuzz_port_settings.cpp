// The port-settings reader over arbitrary bytes: always four entries, the size option matches
// the fourth entry, and whatever was read is written and read back the same.
#include "model/PortSettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::StringArray settings;
    const auto option = PortSettingsFile::read (juce::MemoryBlock (data, size), settings);

    if (settings.size() != PortSettingsFile::numFields || option < 0 || settings[3] != juce::String (option))
        __builtin_trap();

    // An empty first name or names holding a separator cannot be stored; all others survive a
    // round trip.
    if (settings[0].isEmpty())
        return 0;
    for (auto& name : settings)
        if (name.containsAnyOf (juce::String::charToString (0x0f) + juce::String::charToString (0x10)
                                + juce::String::charToString (0x11) + juce::String::charToString (0x12)))
            return 0;

    juce::StringArray readBack;
    PortSettingsFile::read (PortSettingsFile::build (settings), readBack);
    if (readBack != settings)
        __builtin_trap();
    return 0;
}
