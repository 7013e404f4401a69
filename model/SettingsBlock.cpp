#include "model/SettingsBlock.h"
#include "model/AppDataFiles.h"

SettingsBlock::SettingsBlock() { reset(); }

void SettingsBlock::reset()
{
    const juce::ScopedLock sl (dataLock);
    bytes.setSize ((size_t) minimumSize);
    bytes.fillWith (0);
    bytes[0] = (char) 0xff;
    bytes[1] = (char) 0xff;
    bytes[2] = (char) 0xff;
    bytes[3] = 100;
}

bool SettingsBlock::loadFrom (const juce::MemoryBlock& fileContent)
{
    if (fileContent.getSize() < (size_t) minimumSize)
    {
        reset();
        return false;
    }
    const juce::ScopedLock sl (dataLock);
    bytes = fileContent;
    return true;
}

juce::MemoryBlock SettingsBlock::getBytes() const
{
    const juce::ScopedLock sl (dataLock);
    return bytes;
}

int SettingsBlock::getSize() const
{
    const juce::ScopedLock sl (dataLock);
    return (int) bytes.getSize();
}

bool SettingsBlock::holds (int position, int length) const
{
    return position >= 0 && (size_t) position + (size_t) length <= bytes.getSize();
}

juce::uint8 SettingsBlock::getByte (int position) const
{
    const juce::ScopedLock sl (dataLock);
    return holds (position, 1) ? (juce::uint8) bytes[(size_t) position] : 0;
}

void SettingsBlock::setByte (int position, juce::uint8 value)
{
    const juce::ScopedLock sl (dataLock);
    if (holds (position, 1))
        bytes[(size_t) position] = (char) value;
}

int SettingsBlock::getInt (int position) const
{
    const juce::ScopedLock sl (dataLock);
    if (! holds (position, 4))
        return 0;
    auto* b = static_cast<const juce::uint8*> (bytes.getData()) + position;
    return (int) juce::ByteOrder::bigEndianInt (b);
}

void SettingsBlock::setInt (int position, int value)
{
    const juce::ScopedLock sl (dataLock);
    if (! holds (position, 4))
        return;
    auto* b = static_cast<juce::uint8*> (bytes.getData()) + position;
    const auto v = (juce::uint32) value;
    for (int i = 0; i < 4; ++i)
        b[i] = (juce::uint8) (v >> (24 - 8 * i));
}

bool SettingsBlock::saveTo (const juce::File& file) const
{
    const juce::ScopedLock sl (saveLock);
    return replaceFileWithData (file, getBytes());
}
