/*
 * Serves the default program and the factory banks from arrays built into the binary; the program
 * and single banks are returned as copies, the whole library as a pointer into the array itself.
 */
#include "model/BankFolder.h"
#include "model/ProgramFormat.h"
#include "TavrinData.h"

using namespace ProgramFormat;

namespace
{
    const juce::uint8* bytesOf (const char* data) noexcept
    {
        return reinterpret_cast<const juce::uint8*> (data);
    }

    // The copies below use fixed lengths, so data of another size must stop the build.
    static_assert (TavrinData::InitProgram_binSize == recordSize);
    static_assert (TavrinData::FactoryLibrary_binSize == factoryLibrarySize);
}

juce::Array<juce::uint8> BankFolder::getInitProgram() const
{
    return { bytesOf (TavrinData::InitProgram_bin), recordSize };
}

juce::Array<juce::uint8> BankFolder::getFactoryBank (int bank) const
{
    if (! juce::isPositiveAndBelow (bank, factoryBankCount))
        return {};
    return { getFactoryLibraryData() + bankImageOffset (bank), bankBytes };
}

const juce::uint8* BankFolder::getFactoryLibraryData() const noexcept
{
    return bytesOf (TavrinData::FactoryLibrary_bin);
}

int BankFolder::getFactoryLibrarySize() const noexcept
{
    return TavrinData::FactoryLibrary_binSize;
}
