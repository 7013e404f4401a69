#include "model/SettingsBlock.h"
#include "model/AppDataFiles.h"

namespace
{
// The file's bytes with every byte of `ours` that differs from `lastKnown` put over them.
juce::MemoryBlock mergeChanges (const juce::MemoryBlock& onDisk, const juce::MemoryBlock& lastKnown, const juce::MemoryBlock& ours)
{
    auto merged = onDisk;
    if (merged.getSize() < ours.getSize())
        merged.setSize (ours.getSize(), true);
    for (size_t i = 0; i < ours.getSize(); ++i)
        if (i >= lastKnown.getSize() || ours[i] != lastKnown[i])
            merged[i] = ours[i];
    return merged;
}
}

SettingsBlock::SettingsBlock()
{
    reset();
    lastKnown = bytes;
}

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
    const juce::ScopedLock sl (dataLock);
    const bool usable = fileContent.getSize() >= (size_t) minimumSize;
    if (usable)
        bytes = fileContent;
    else
        reset();
    lastKnown = bytes;
    return usable;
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

bool SettingsBlock::saveTo (const juce::File& file)
{
    const juce::ScopedLock sl (saveLock);
    const auto onDisk = readFileContent (file);
    if (onDisk.state == FileContent::State::unreadable)
        return false;

    juce::MemoryBlock ours, known;
    {
        const juce::ScopedLock dl (dataLock);
        ours = bytes;
        known = lastKnown;
    }
    const bool fileUsable = onDisk.state == FileContent::State::read && onDisk.data.getSize() >= (size_t) minimumSize;
    if (! replaceFileWithData (file, fileUsable ? mergeChanges (onDisk.data, known, ours) : ours))
        return false;

    const juce::ScopedLock dl (dataLock);
    lastKnown = ours;
    return true;
}
