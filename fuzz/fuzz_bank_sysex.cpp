// Bank_Program::loadFromSysexBank over arbitrary bytes, into a filled bank and into an empty
// one: a bank never holds more than 99 slots or a partial slot, and the edit buffer is untouched.
// The filled bank is made once and copied for each input, which then does only the reading.
#include "model/Bank_Program.h"
#include "model/ProgramFormat.h"

namespace
{
const Bank_Program& filledBank()
{
    static const Bank_Program bank = [] {
        Bank_Program b ("filled");
        b.initialise (false);
        return b;
    }();
    return bank;
}
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace ProgramFormat;
    Bank_Program filled (filledBank()), empty ("empty");
    const auto& editBuffer = filledBank().getEditBuffer();

    for (auto* bank : { &filled, &empty })
    {
        bank->loadFromSysexBank (juce::Array<juce::uint8> (data, (int) size));
        const int bankSize = bank->getBankData().size();
        if (bankSize > bankBytes || bankSize % recordSize != 0)
            __builtin_trap();
        if (bank->getProgramName (0).length() > nameLength)
            __builtin_trap();
    }

    const int dumps = juce::jmin ((int) size / programDumpSize, programsPerBank);
    if (filled.getBankData().size() != bankBytes || empty.getBankData().size() != dumps * recordSize
        || filled.getEditBuffer() != editBuffer)
        __builtin_trap();
    return 0;
}
