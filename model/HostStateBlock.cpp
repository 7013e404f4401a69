/*
 * Writes and reads the two state blocks as plain byte runs at fixed offsets. Both writers append
 * to the block they get, a tag first and then records that appendRecord brings to exactly 1024
 * bytes, since the readers find each part by its offset alone. The readers check tag name and size
 * through startsWithTagName before touching the programs, and copy what they return, so the result
 * does not depend on the caller's memory.
 */
#include "model/HostStateBlock.h"
#include "model/AppDataFiles.h"

namespace
{
// Each name plus the version text must match the tag size in the class: 14 + 10 = 24 and 18 + 10 =
// 28 bytes.
constexpr const char* bankTagName = "Dod2TavrinBank";
constexpr const char* programTagName = "Dod2TavrinSettings";
constexpr const char* versionText = "Version100";
}

juce::String HostStateBlock::makeBankStateHeader()    { return juce::String (bankTagName) + versionText; }
juce::String HostStateBlock::makeProgramStateHeader() { return juce::String (programTagName) + versionText; }

void HostStateBlock::appendStringBytes (const juce::String& text, juce::MemoryBlock& block)
{
    const auto bytes = stringToByteBlock (text);
    block.append (bytes.getData(), bytes.getSize());
}

// Appends the 1024 bytes from `offset` on, completed with zero bytes where the source ends.
void HostStateBlock::appendRecord (juce::MemoryBlock& block, const juce::Array<juce::uint8>& source, int offset)
{
    // With 1500 source bytes and offset 1024, 476 are copied and 548 stay zero; an offset past the
    // end gives 0.
    const auto taken = juce::jlimit (0, programSize, source.size() - offset);
    const auto start = block.getSize();
    block.setSize (start + programSize, true);
    if (taken > 0)
        block.copyFrom (source.begin() + offset, (int) start, (size_t) taken);
}

void HostStateBlock::writeBankState (juce::MemoryBlock& block, const juce::Array<juce::uint8>& bankData,
                                     const juce::Array<juce::uint8>& currentProgram, int programNumber)
{
    appendStringBytes (makeBankStateHeader(), block);
    for (int slot = 0; slot < numPrograms; ++slot)
        appendRecord (block, bankData, slot * programSize);
    appendRecord (block, currentProgram, 0);
    const auto number = (juce::uint8) (programNumber & 0xFF);
    block.append (&number, 1);
}

void HostStateBlock::writeProgramState (juce::MemoryBlock& block, const juce::Array<juce::uint8>& program)
{
    appendStringBytes (makeProgramStateHeader(), block);
    appendRecord (block, program, 0);
}

bool HostStateBlock::startsWithTagName (const void* data, int size, const char* name, int blockSize)
{
    const auto nameLength = std::strlen (name);
    // The size test comes before memcmp, so a short buffer is not read past its end.
    return data != nullptr && size >= blockSize && std::memcmp (data, name, nameLength) == 0;
}

std::optional<HostStateBlock::BankState> HostStateBlock::readBankState (const void* data, int size)
{
    if (! startsWithTagName (data, size, bankTagName, bankTagSize + bankProgramsSize))
        return std::nullopt;

    const auto* bytes = static_cast<const juce::uint8*> (data);
    BankState state;
    state.programs = juce::Array<juce::uint8> (bytes + bankTagSize, bankProgramsSize);
    const auto currentAt = bankTagSize + bankProgramsSize;
    // The number is read only when the block is long enough to have it; 99 or more drops the
    // current program too, while the 99 slots are still returned.
    if (size >= bankBlockSize && bytes[currentAt + programSize] < numPrograms)
    {
        state.hasCurrentProgram = true;
        state.currentProgram = juce::Array<juce::uint8> (bytes + currentAt, programSize);
        state.programNumber = bytes[currentAt + programSize];
    }
    return state;
}

std::optional<juce::Array<juce::uint8>> HostStateBlock::readProgramState (const void* data, int size)
{
    if (! startsWithTagName (data, size, programTagName, programBlockSize))
        return std::nullopt;
    return juce::Array<juce::uint8> (static_cast<const juce::uint8*> (data) + programTagSize, programSize);
}
