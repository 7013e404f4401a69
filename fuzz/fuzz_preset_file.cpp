// The preset file (.fxp) check over arbitrary bytes: a file is taken only when it starts with the
// program block's tag and holds the whole program, which is then exactly bytes 28-1051.
#include "model/HostStateBlock.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto program = HostStateBlock::readProgramState (data, (int) size);
    if (! program.has_value())
        return 0;
    if (size < (size_t) HostStateBlock::programBlockSize || std::memcmp (data, "Dod2TavrinSettings", 18) != 0)
        __builtin_trap();
    if (program->size() != HostStateBlock::programSize
        || std::memcmp (program->begin(), data + HostStateBlock::programTagSize, (size_t) HostStateBlock::programSize) != 0)
        __builtin_trap();
    return 0;
}
