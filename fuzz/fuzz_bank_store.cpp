// The bank-store reader. The first three bytes give the length of the image (up to about a
// megabyte), which is filled by repeating the rest of the input, so small seeds reach the sizes
// that hold all eight banks. A used image must come back unchanged when the banks are written.
#include "model/BankLibraryImage.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;

    const auto imageSize = (size_t) ((data[0] << 16) | (data[1] << 8) | data[2]) % 1000000;
    juce::MemoryBlock image (imageSize);
    for (size_t i = 0; i < imageSize; ++i)
        image[i] = (char) data[3 + i % (size - 3)];

    SynthBankSet banks;
    const bool used = BankLibraryImage::loadInto (banks, image);
    if (used != (imageSize >= (size_t) BankLibraryImage::usableSize))
        __builtin_trap();
    if (! used)
        return 0;

    const auto written = BankLibraryImage::build (banks);
    const auto bankBytes = (size_t) BankLibraryImage::usableSize - ProgramFormat::markerLength;
    if (written.getSize() != (size_t) BankLibraryImage::imageSize
        || memcmp (static_cast<const char*> (written.getData()) + ProgramFormat::markerLength,
                   static_cast<const char*> (image.getData()) + ProgramFormat::markerLength, bankBytes) != 0)
        __builtin_trap();
    return 0;
}
