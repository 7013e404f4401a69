#include "model/ProgramFiles.h"
#include "model/ProgramFormat.h"

juce::Array<juce::uint8> extractFirstSysex (juce::Array<juce::uint8>&& bytes)
{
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
namespace
{
// A Pro 2 program dump or edit-buffer dump, told by its length and header.
bool isProgramMessage (const juce::Array<juce::uint8>& m)
{
    const auto expectedType = m.size() == ProgramFormat::programDumpSize    ? ProgramFormat::programDumpType
                            : m.size() == ProgramFormat::editBufferDumpSize ? ProgramFormat::editBufferDumpType
                                                                            : 0;
    return expectedType != 0 && m[1] == ProgramFormat::manufacturerId
           && ProgramFormat::isInstrumentDevice (m[2]) && m[3] == expectedType;
}
}

bool readSingleProgram (const juce::Array<juce::uint8>& fileBytes, juce::Array<juce::uint8>& message, DSI_Program& parser)
{
    if (fileBytes.size() < minimumFileSize)
        return false;

    auto first = extractFirstSysex (juce::Array<juce::uint8> (fileBytes));
    if (! isProgramMessage (first))
        return false;

    message = first;
    return parser.loadFromData (std::move (first));
}

bool readProgramBank (const juce::Array<juce::uint8>& fileBytes, DSI_Program& parser)
{
    return fileBytes.size() >= minimumFileSize && parser.collectProgramDumps (juce::Array<juce::uint8> (fileBytes)) > 0;
}
}
