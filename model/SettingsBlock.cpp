/*
 * Holds the options in memory as raw bytes, next to a second copy of them as last loaded or saved.
 * Getters and setters touch only the first copy; a save compares the two to find what this
 * instance changed and lays those values over the file's present content. One lock guards both
 * copies and is held briefly; another spans a whole save, so a setter does not wait for the disk.
 * A save takes its own lock first and the data lock inside it.
 */
#include "model/SettingsBlock.h"
#include "model/AppDataFiles.h"
#include "model/ExclusiveFileLock.h"

namespace
{
// The 32-bit integers of the block. Each is merged as one value: bytes of two instances'
// values together make a number neither wrote (a width past the editor's largest, say).
bool startsInteger (size_t position)
{
    using P = SettingsBlock::Position;
    // Only first bytes are listed: 20 is found but 21 is not, so a caller must step over whole
    // integers to stay aligned. A new integer option needs its position here.
    static constexpr int starts[] = { P::editorWidth, P::editorHeight, P::panelScale, P::latencyMarker,
                                      P::latencyDelays, P::latencyDelays + 4, P::latencyDelays + 8,
                                      P::latencyDelays + 12, P::latencyDelays + 16, P::latencyDelays + 20,
                                      P::bufferRange, P::seventhLatencyDelay };
    return std::find (std::begin (starts), std::end (starts), (int) position) != std::end (starts);
}

bool changedSince (const juce::MemoryBlock& ours, const juce::MemoryBlock& lastKnown, size_t start, size_t length)
{
    // A byte past the end of lastKnown counts as changed.
    for (auto i = start; i < start + length; ++i)
        if (i >= lastKnown.getSize() || ours[i] != lastKnown[i])
            return true;
    return false;
}

// The file's bytes with every value of `ours` that differs from `lastKnown` put over them: an
// integer whole, any other byte alone.
juce::MemoryBlock mergeChanges (const juce::MemoryBlock& onDisk, const juce::MemoryBlock& lastKnown, const juce::MemoryBlock& ours)
{
    auto merged = onDisk;
    // A longer file keeps its own tail, since the loop stops at the end of ours.
    if (merged.getSize() < ours.getSize())
        merged.setSize (ours.getSize(), true);
    for (size_t i = 0, length = 1; i < ours.getSize(); i += length)
    {
        // If the width at 20 goes from 800 (00 00 03 20) to 900 (00 00 03 84), only byte 23
        // differs, yet bytes 20 to 23 are all copied and the loop goes on at 24.
        length = startsInteger (i) && i + 4 <= ours.getSize() ? 4 : 1;
        if (changedSince (ours, lastKnown, i, length))
            merged.copyFrom (static_cast<const char*> (ours.getData()) + i, (int) i, length);
    }
    return merged;
}
}

SettingsBlock::SettingsBlock()
{
    reset();
    // Equal copies mean no change, so a fresh block is written only where no file exists yet.
    lastKnown = bytes;
}

void SettingsBlock::reset()
{
    // The lock is re-entrant, which loadFrom relies on when it calls this while holding it.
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
    // This also holds after a reset: a file that was too short stays untouched until some value
    // changes.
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

// Takes no lock itself; callers hold dataLock. In a 400-byte block an integer fits at 396 (396 + 4
// = 400) but not at 397.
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
    // Shifting an unsigned value keeps the bit pattern of negative numbers: -1 is stored as four
    // FF bytes and getInt returns -1 again.
    const auto v = (juce::uint32) value;
    for (int i = 0; i < 4; ++i)
        b[i] = (juce::uint8) (v >> (24 - 8 * i));
}

bool SettingsBlock::saveTo (const juce::File& file, int lockWaitMs, bool* lockBusy)
{
    const juce::ScopedLock sl (saveLock);
    if (lockBusy != nullptr)
        *lockBusy = false;

    // The disk work uses this snapshot, so values may be set meanwhile.
    juce::MemoryBlock ours, known;
    {
        const juce::ScopedLock dl (dataLock);
        ours = bytes;
        known = lastKnown;
    }
    if (ours == known && file.existsAsFile())
        return true;   // nothing of this block is missing from the file

    ExclusiveFileLock lock (file.withFileExtension ("lock"));
    if (! lock.enter (lockWaitMs))
    {
        if (lockBusy != nullptr)
            *lockBusy = lock.wasBusy();
        return false;
    }
    const auto onDisk = readFileContent (file);
    // Treating an unreadable file like a missing one would replace its content with this block
    // alone.
    if (onDisk.state == FileContent::State::unreadable)
        return false;

    const bool fileUsable = onDisk.state == FileContent::State::read && onDisk.data.getSize() >= (size_t) minimumSize;
    const auto merged = fileUsable ? mergeChanges (onDisk.data, known, ours) : ours;
    if (! (fileUsable && merged == onDisk.data) && ! replaceFileWithData (file, merged))
        return false;

    const juce::ScopedLock dl (dataLock);
    // Takes the snapshot, not bytes: a value set during the save still differs from lastKnown and
    // goes out with the next one.
    lastKnown = ours;
    return true;
}
