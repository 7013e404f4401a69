// The settings-file reader over arbitrary bytes: 400 bytes or more are kept whole, anything
// shorter gives the 400 default bytes; every position reads without leaving the block.
#include "model/SettingsBlock.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const juce::MemoryBlock file (data, size);
    SettingsBlock block;
    const bool taken = block.loadFrom (file);

    if (taken != (size >= (size_t) SettingsBlock::minimumSize))
        __builtin_trap();
    if (taken ? block.getBytes() != file : block.getSize() != SettingsBlock::minimumSize)
        __builtin_trap();

    for (int position = -4; position < block.getSize() + 4; ++position)
    {
        const auto value = block.getInt (position);
        block.setInt (position, value);
        if (block.getInt (position) != value)
            __builtin_trap();
    }
    if (taken && block.getBytes() != file)
        __builtin_trap();
    return 0;
}
