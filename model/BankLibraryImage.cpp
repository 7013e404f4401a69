/*
 * Converts the eight banks to and from one image and reconciles images slot by slot, comparing raw
 * 1024-byte records. Both reconciling functions are three-way: mergeChanges uses the last known
 * image to tell which slots changed here, and takeSlots uses the snapshot to tell which bank slots
 * have changed since.
 */
#include "model/BankLibraryImage.h"
#include "model/AppDataFiles.h"

namespace BankLibraryImage
{
// One copy per bank straight into the image: the bank store takes a snapshot of the banks
// several times a second while the engine's lock is held.
juce::MemoryBlock build (const SynthBankSet& banks)
{
    // Zero-filled, so a bank with less than its full data leaves zeros in the rest of its range.
    juce::MemoryBlock image ((size_t) imageSize, true);
    image.copyFrom (stringToByteBlock (ProgramFormat::bankDataStartMarker).getData(), 0, (size_t) ProgramFormat::markerLength);
    for (int k = 0; k < banks.size(); ++k)
    {
        const auto& data = banks[k].getBankData();
        image.copyFrom (data.begin(), ProgramFormat::bankImageOffset (k), (size_t) juce::jmin (data.size(), ProgramFormat::bankBytes));
    }
    image.copyFrom (stringToByteBlock (ProgramFormat::bankDataEndMarker).getData(), usableSize, (size_t) ProgramFormat::markerLength);
    return image;
}

namespace
{
constexpr int numSlots = SynthBankSet::numBanks * ProgramFormat::programsPerBank;

size_t slotOffset (int location)
{
    // Locations run from 0 to 791 across all banks: 100 is bank 1, slot 1, at byte 13 + 101376 +
    // 1024 = 102413.
    const int bank = location / ProgramFormat::programsPerBank, slot = location % ProgramFormat::programsPerBank;
    return (size_t) (ProgramFormat::bankImageOffset (bank) + slot * ProgramFormat::recordSize);
}

const juce::uint8* slotIn (const juce::MemoryBlock& image, int location)
{
    return static_cast<const juce::uint8*> (image.getData()) + slotOffset (location);
}

bool sameSlot (const juce::uint8* a, const juce::uint8* b)
{
    return std::memcmp (a, b, (size_t) ProgramFormat::recordSize) == 0;
}
}

juce::MemoryBlock mergeChanges (const juce::MemoryBlock& onDisk, const juce::MemoryBlock& lastKnown, const juce::MemoryBlock& ours)
{
    jassert (isUsable (onDisk) && lastKnown.getSize() == (size_t) imageSize && ours.getSize() == (size_t) imageSize);
    // Starting from ours keeps both markers, which the image on disk may lack. A slot changed on
    // both sides keeps our version.
    auto merged = ours;
    auto* out = static_cast<juce::uint8*> (merged.getData());
    for (int location = 0; location < numSlots; ++location)
        if (sameSlot (slotIn (ours, location), slotIn (lastKnown, location)))
            std::memcpy (out + slotOffset (location), slotIn (onDisk, location), (size_t) ProgramFormat::recordSize);
    return merged;
}

int takeSlots (SynthBankSet& banks, const juce::MemoryBlock& image, const juce::MemoryBlock& snapshot)
{
    int taken = 0;
    for (int location = 0; location < numSlots; ++location)
    {
        if (sameSlot (slotIn (image, location), slotIn (snapshot, location)))
            continue;
        auto& bank = banks[location / ProgramFormat::programsPerBank];
        const int slot = location % ProgramFormat::programsPerBank;
        // getProgramBlock pads missing data with zeros just as build() does, so a slot not yet
        // filled still matches its snapshot.
        if (! sameSlot (static_cast<const juce::uint8*> (bank.getProgramBlock (slot).getData()), slotIn (snapshot, location)))
            continue;
        bank.setProgramFromBlock (slot, juce::MemoryBlock (slotIn (image, location), (size_t) ProgramFormat::recordSize));
        ++taken;
    }
    return taken;
}

bool isUsable (const juce::MemoryBlock& image)
{
    // The end marker may be missing: 811021 bytes are enough.
    return image.getSize() >= (size_t) usableSize;
}

bool loadInto (SynthBankSet& banks, const juce::MemoryBlock& image)
{
    // Checked once for all banks, so a short image cannot replace the first ones and leave the
    // others.
    if (! isUsable (image))
        return false;
    for (int k = 0; k < banks.size(); ++k)
        banks[k].loadFromBankLibrary (k, image);
    return true;
}
}
