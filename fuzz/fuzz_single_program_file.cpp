// The single-program file reader over arbitrary bytes: a file is taken only when its first
// complete message has the length of a program dump, an edit-buffer dump or a bare record, and
// then yields one 1024-byte record.
#include "model/ProgramFiles.h"
#include "model/ProgramFormat.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const juce::Array<juce::uint8> file (data, (int) size);
    juce::Array<juce::uint8> message;
    DSI_Program parser;
    if (! ProgramFiles::readSingleProgram (file, message, parser))
        return 0;

    if (message.size() != ProgramFormat::programDumpSize && message.size() != ProgramFormat::editBufferDumpSize
        && message.size() != ProgramFormat::recordSize)
        __builtin_trap();
    if (message.getFirst() != 0xF0 || message.getLast() != 0xF7 || parser.getData().size() != ProgramFormat::recordSize)
        __builtin_trap();
    return 0;
}
