// The preset bank file (.fxb) check over arbitrary bytes: a file is taken only when it starts
// with the bank block's tag and holds the 99 programs; a current program is taken only with a
// program number below 99, and nothing is read past the end.
#include "model/HostStateBlock.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto bank = HostStateBlock::readBankState (data, (int) size);
    if (! bank.has_value())
        return 0;
    const auto programsEnd = (size_t) (HostStateBlock::bankTagSize + HostStateBlock::bankProgramsSize);
    if (size < programsEnd || std::memcmp (data, "Dod2TavrinBank", 14) != 0)
        __builtin_trap();
    if (bank->programs.size() != HostStateBlock::bankProgramsSize
        || std::memcmp (bank->programs.begin(), data + HostStateBlock::bankTagSize, (size_t) HostStateBlock::bankProgramsSize) != 0)
        __builtin_trap();
    if (bank->hasCurrentProgram
        && (size < (size_t) HostStateBlock::bankBlockSize || bank->programNumber >= HostStateBlock::numPrograms
            || bank->currentProgram.size() != HostStateBlock::programSize))
        __builtin_trap();
    return 0;
}
