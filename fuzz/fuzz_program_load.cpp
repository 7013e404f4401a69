// DSI_Program::loadFromData over arbitrary bytes: only the three exact lengths are taken, and a
// taken input always leaves one 1024-byte record with a readable 16-character name.
#include "model/DSI_Program.h"
#include "model/ProgramFormat.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::Array<juce::uint8> bytes (data, (int) size);
    DSI_Program program;
    const bool taken = program.loadFromData (std::move (bytes));

    if (! bytes.isEmpty() || program.getData().size() != ProgramFormat::recordSize)
        __builtin_trap();
    if (taken != (size == 1024 || size == 1176 || size == 1178))
        __builtin_trap();
    if (program.getName().length() != ProgramFormat::nameLength)
        __builtin_trap();

    // Whatever was taken packs into a valid edit-buffer dump and reads back unchanged.
    DSI_Program copy;
    if (! copy.loadFromData (DSI_Program::toEditBufferDump (program.getData()))
        || copy.getData() != program.getData())
        __builtin_trap();
    return 0;
}
