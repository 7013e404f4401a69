// The program-bank file reader over arbitrary bytes: a file is taken when it holds at least one
// program dump, and the parser then holds exactly the dumps it counted, each framed F0 ... F7.
#include "model/ProgramFiles.h"
#include "model/ProgramFormat.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const juce::Array<juce::uint8> file (data, (int) size);
    DSI_Program parser;
    if (! ProgramFiles::readProgramBank (file, parser))
        return 0;

    const auto& dumps = parser.getData();
    if (parser.getDumpCount() < 1 || dumps.size() != parser.getDumpCount() * ProgramFormat::programDumpSize)
        __builtin_trap();
    for (int start = 0; start < dumps.size(); start += ProgramFormat::programDumpSize)
        if (dumps[start] != 0xF0 || dumps[start + ProgramFormat::programDumpSize - 1] != 0xF7)
            __builtin_trap();
    return 0;
}
