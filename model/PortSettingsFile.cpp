/*
 * Converts between four settings entries and a byte file in which each field is followed by its
 * own separator. read locates the separators and decodes the text between them over the entries;
 * build writes the same layout back.
 */
#include "model/PortSettingsFile.h"

namespace PortSettingsFile
{
namespace
{
constexpr juce::uint8 separators[numFields] = { 0x0f, 0x10, 0x11, 0x12 };
const char* const defaults[numFields] = { "NONE", "NONE", "NONE", "0" };

juce::String decode (const juce::uint8* data, int from, int to)
{
    if (to <= from)
        return {};
    auto* start = reinterpret_cast<const char*> (data + from);
    const auto length = to - from;
    if (juce::CharPointer_UTF8::isValidString (start, length))
        return juce::String::fromUTF8 (start, length);

    // Each byte becomes the character of the same number: a lone 0xE9 is not valid UTF-8 and reads
    // as U+00E9.
    juce::String text;
    text.preallocateBytes ((size_t) length * 2);
    for (int i = from; i < to; ++i)
        text += (juce::juce_wchar) data[i];
    return text;
}

int leadingNumber (const juce::String& field)
{
    int value = 0;
    // The bound is tested before each step, so the largest result has nine digits, 999999999, and
    // fits an int. "12a" gives 12, and a field without a leading digit gives 0.
    for (auto p = field.getCharPointer(); p.isDigit() && value < 100000000;)
        value = value * 10 + (int) (p.getAndAdvance() - '0');
    return value;
}
}

void appendDefaults (juce::StringArray& settings)
{
    for (auto* text : defaults)
        settings.add (text);
}

int read (const juce::MemoryBlock& fileContent, juce::StringArray& settings)
{
    while (settings.size() < numFields)
        settings.add (defaults[settings.size()]);

    auto* data = static_cast<const juce::uint8*> (fileContent.getData());
    const auto size = (int) fileContent.getSize();

    // 0 stands for not found, so the search starts at byte 1. The last occurrence of a separator
    // wins.
    int last[numFields] = {};
    for (int i = 1; i < size; ++i)
        for (int f = 0; f < numFields; ++f)
            if (data[i] == separators[f])
                last[f] = i;

    if (last[inputName] != 0)
        settings.set (inputName, decode (data, 0, last[inputName]));
    if (last[thirdName] != 0)
    {
        settings.set (outputName, decode (data, last[inputName] + 1, last[outputName]));
        settings.set (thirdName, decode (data, last[outputName] + 1, last[thirdName]));
    }

    // Set before the early return, so that a missing option does not leave an old value in the
    // list.
    settings.set (sysexOption, "0");
    if (last[sysexOption] == 0)
        return 0;
    const auto option = leadingNumber (decode (data, last[thirdName] + 1, last[sysexOption]));
    settings.set (sysexOption, juce::String (option));
    return option;
}

juce::MemoryBlock build (const juce::StringArray& settings)
{
    juce::MemoryOutputStream out;
    for (int f = 0; f < numFields; ++f)
    {
        const auto text = settings[f].toUTF8();
        // The size counts the terminating null, which must not go into the file.
        out.write (text.getAddress(), text.sizeInBytes() - 1);
        out.writeByte ((char) separators[f]);
    }
    return out.getMemoryBlock();
}
}
