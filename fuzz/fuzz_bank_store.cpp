// The bank-store reader. The first three bytes give the length of the image (up to about a
// megabyte), which is filled by repeating the rest of the input, so small seeds reach the sizes
// that hold all eight banks. A used image must leave each bank holding exactly its range of the
// image. The banks and the image's storage are made once; an input does only the reading.
#include "model/BankLibraryImage.h"

namespace
{
// The image of `size` bytes: the pattern repeated, doubling what is already there.
void fillRepeating (juce::MemoryBlock& image, size_t size, const uint8_t* pattern, size_t patternSize)
{
    image.setSize (size);
    auto* bytes = static_cast<uint8_t*> (image.getData());
    size_t filled = juce::jmin (size, patternSize);
    std::memcpy (bytes, pattern, filled);
    while (filled < size)
    {
        const auto step = juce::jmin (filled, size - filled);
        std::memcpy (bytes + filled, bytes, step);
        filled += step;
    }
}
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;

    static SynthBankSet banks;
    static juce::MemoryBlock image (1000000);

    const auto imageSize = (size_t) ((data[0] << 16) | (data[1] << 8) | data[2]) % 1000000;
    fillRepeating (image, imageSize, data + 3, size - 3);

    const bool used = BankLibraryImage::loadInto (banks, image);
    if (used != (imageSize >= (size_t) BankLibraryImage::usableSize))
        __builtin_trap();
    if (! used)
        return 0;

    for (int k = 0; k < banks.size(); ++k)
    {
        const auto& bank = banks[k].getBankData();
        if (bank.size() != ProgramFormat::bankBytes
            || std::memcmp (bank.begin(), static_cast<const char*> (image.getData()) + ProgramFormat::bankImageOffset (k),
                            (size_t) ProgramFormat::bankBytes) != 0)
            __builtin_trap();
    }
    return 0;
}
