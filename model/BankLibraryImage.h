#pragma once

#include "model/ProgramFormat.h"
#include "model/SynthBankSet.h"

// The bank-store file "Dod2_data.dat": "Dudod12 Data>", the eight banks U1-U4, F1-F4 of
// 99 x 1024 bytes each, "<Dudod12 Data" (811034 bytes).
namespace BankLibraryImage
{
constexpr int imageSize = ProgramFormat::bankImageOffset (SynthBankSet::numBanks) + ProgramFormat::markerLength;
constexpr int usableSize = ProgramFormat::bankImageOffset (SynthBankSet::numBanks); // the eight bank ranges
static_assert (imageSize == 811034 && usableSize == 811021);

juce::MemoryBlock build (const SynthBankSet& banks);

// An image is used when it holds all eight bank ranges; the markers are not compared.
bool isUsable (const juce::MemoryBlock& image);

// Fills the eight banks from a usable image; returns false and changes nothing otherwise.
bool loadInto (SynthBankSet& banks, const juce::MemoryBlock& image);

// What a write of the store puts on disk when another instance may have written it meanwhile:
// the usable image on disk, with every slot that `ours` changed since `lastKnown` (the image
// this instance last read or wrote) taken from `ours`. `ours` and `lastKnown` are whole images
// as build() makes them; the result is one too.
juce::MemoryBlock mergeChanges (const juce::MemoryBlock& onDisk, const juce::MemoryBlock& lastKnown,
                                const juce::MemoryBlock& ours);

// Copies into the banks each slot of `image` that differs from `snapshot`, unless the bank's
// slot no longer holds what `snapshot` holds (it changed after the snapshot was taken). Both
// are whole images. Returns the number of slots copied.
int takeSlots (SynthBankSet& banks, const juce::MemoryBlock& image, const juce::MemoryBlock& snapshot);
}
