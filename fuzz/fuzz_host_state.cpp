// The processor's two state-block readers over arbitrary bytes: a block is taken only with its
// own tag and every program byte present, and what is taken is exactly the bytes after the tag (a
// bank's current program only with its whole trailer and a number 0-98). The tags are made once;
// an input does only the reading (writing is the processor tests' business).
#include "model/HostStateBlock.h"

namespace
{
bool hasTag (const uint8_t* data, size_t size, const juce::String& tag, size_t nameLength)
{
    return size >= nameLength && std::memcmp (data, tag.toRawUTF8(), nameLength) == 0;
}
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto intSize = (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max());
    const auto bank = HostStateBlock::readBankState (data, intSize);
    const auto program = HostStateBlock::readProgramState (data, intSize);

    static const auto bankTag = HostStateBlock::makeBankStateHeader();
    static const auto programTag = HostStateBlock::makeProgramStateHeader();
    const bool bankExpected = size >= (size_t) (HostStateBlock::bankTagSize + HostStateBlock::bankProgramsSize)
                           && hasTag (data, size, bankTag, 14);
    const bool programExpected = size >= (size_t) HostStateBlock::programBlockSize
                              && hasTag (data, size, programTag, 18);
    if (bank.has_value() != bankExpected || program.has_value() != programExpected)
        __builtin_trap();

    if (bank.has_value())
    {
        const auto& programs = bank->programs;
        if (programs.size() != HostStateBlock::bankProgramsSize
            || std::memcmp (programs.begin(), data + HostStateBlock::bankTagSize, (size_t) programs.size()) != 0)
            __builtin_trap();
        const bool trailerExpected = size >= (size_t) HostStateBlock::bankBlockSize
                                  && data[HostStateBlock::bankBlockSize - 1] < HostStateBlock::numPrograms;
        if (bank->hasCurrentProgram != trailerExpected
            || (trailerExpected && (bank->currentProgram.size() != HostStateBlock::programSize
                                    || bank->programNumber != data[HostStateBlock::bankBlockSize - 1])))
            __builtin_trap();
    }

    if (program.has_value())
    {
        if (program->size() != HostStateBlock::programSize
            || std::memcmp (program->begin(), data + HostStateBlock::programTagSize, (size_t) program->size()) != 0)
            __builtin_trap();
    }
    return 0;
}
