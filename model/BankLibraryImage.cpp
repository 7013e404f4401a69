#include "model/BankLibraryImage.h"
#include "model/AppDataFiles.h"

namespace BankLibraryImage
{
juce::MemoryBlock build (const SynthBankSet& banks)
{
    juce::MemoryOutputStream out ((size_t) imageSize);
    out << stringToByteBlock (ProgramFormat::bankDataStartMarker);
    for (auto& bank : banks)
        for (int slot = 0; slot < ProgramFormat::programsPerBank; ++slot)
            out << bank.getProgramBlock (slot);
    out << stringToByteBlock (ProgramFormat::bankDataEndMarker);
    return out.getMemoryBlock();
}

bool isUsable (const juce::MemoryBlock& image)
{
    return image.getSize() >= (size_t) usableSize;
}

bool loadInto (SynthBankSet& banks, const juce::MemoryBlock& image)
{
    if (! isUsable (image))
        return false;
    for (int k = 0; k < banks.size(); ++k)
        banks[k].loadFromBankLibrary (k, image);
    return true;
}
}
