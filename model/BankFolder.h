#pragma once

#include <juce_core/juce_core.h>

// Access to the data compiled into the module: the default program and the factory library.
class BankFolder
{
public:
    // The default program, 1024 bytes.
    juce::Array<juce::uint8> getInitProgram() const;

    // Factory bank 0 to 3 (99 programs, 101376 bytes); empty for any other number.
    juce::Array<juce::uint8> getFactoryBank (int bank) const;

    // The whole factory library image, read-only.
    const juce::uint8* getFactoryLibraryData() const noexcept;
    int getFactoryLibrarySize() const noexcept;
};
