/*
 * Cuts the first F0 to F7 message out of a file's bytes for the parser, or gives the parser a copy
 * of the whole file to collect a bank. Both readers refuse short files before the parser is
 * touched.
 */
#include "model/ProgramFiles.h"
#include "model/ProgramFormat.h"

juce::Array<juce::uint8> extractFirstSysex (juce::Array<juce::uint8>&& bytes)
{
    // Taken over at once so that the caller's array is empty on every return path.
    const auto input = std::move (bytes);
    bytes.clear();

    const auto start = input.indexOf (ProgramFormat::sysexStart);
    if (start < 0)
        return {};
    for (int end = start + 1; end < input.size(); ++end)
        if (input.getUnchecked (end) == ProgramFormat::sysexEnd)
            return juce::Array<juce::uint8> (input.getRawDataPointer() + start, end - start + 1);
    return {};
}

namespace ProgramFiles
{
bool readSingleProgram (const juce::Array<juce::uint8>& fileBytes, juce::Array<juce::uint8>& message, DSI_Program& parser)
{
    if (fileBytes.size() < minimumFileSize)
        return false;

    // The parser decides by length alone: files stored by other tools carry other header bytes.
    auto first = extractFirstSysex (juce::Array<juce::uint8> (fileBytes));
    // Copied first because the parser is given the message by move; the caller's message changes
    // only on success.
    juce::Array<juce::uint8> taken (first);
    if (! parser.loadFromData (std::move (first)))
        return false;

    message = taken;
    return true;
}

bool readProgramBank (const juce::Array<juce::uint8>& fileBytes, DSI_Program& parser)
{
    return fileBytes.size() >= minimumFileSize && parser.collectProgramDumps (juce::Array<juce::uint8> (fileBytes)) > 0;
}
}
