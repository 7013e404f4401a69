// DSI_Program::collectProgramDumps over arbitrary bytes: every collected dump is a whole
// 1178-byte F0 ... F7 run, and the count agrees with the collected bytes.
#include "model/DSI_Program.h"
#include "model/ProgramFormat.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace ProgramFormat;
    DSI_Program parser;
    const int count = parser.collectProgramDumps (juce::Array<juce::uint8> (data, (int) size));

    const auto& dumps = parser.getData();
    if (count != parser.getDumpCount() || dumps.size() != count * programDumpSize
        || dumps.size() > (int) size)
        __builtin_trap();

    for (int i = 0; i < count; ++i)
        if (dumps[i * programDumpSize] != sysexStart || dumps[(i + 1) * programDumpSize - 1] != sysexEnd)
            __builtin_trap();
    return 0;
}
