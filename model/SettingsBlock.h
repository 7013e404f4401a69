#pragma once

#include <juce_core/juce_core.h>

// The 400-byte block of options kept in "dod2plugst.dat" (MIDI channel and routing, clock,
// window size, panel scale, layout, latency). A file longer than 400 bytes is kept whole and
// written back whole. Integers are 32-bit big-endian.
//
// The block is read and written from the message thread and, for the connection check, from
// the MIDI input thread, so every access holds a lock of its own; saves are serialised so an
// older snapshot can never overwrite a newer one, within this instance by a lock of the block's
// and among instances by the file's.
class SettingsBlock
{
public:
    static constexpr int minimumSize = 400;

    // Byte positions the system uses.
    enum Position
    {
        connectionCheck0 = 0,
        connectionCheck1 = 1,
        hostThruToInstrument = 4,
        midiChannel = 6,
        midiClock = 7,
        instrumentThruToHost = 10,
        programChangeAutomation = 11,
        editorWidth = 20,
        editorHeight = 24,
        panelScale = 60,
        latencyMarker = 68,
        latencyDelays = 172,
        bufferRange = 196,
        seventhLatencyDelay = 200,
        layoutMode = 210
    };

    SettingsBlock();

    // 400 zero bytes, then bytes 0-2 := 0xFF and byte 3 := 100.
    void reset();

    // Takes a file's content: 400 bytes or more are taken whole; anything shorter resets the
    // block and returns false.
    bool loadFrom (const juce::MemoryBlock& fileContent);

    juce::MemoryBlock getBytes() const;
    int getSize() const;

    // Positions outside the block read as 0 and are not written.
    juce::uint8 getByte (int position) const;
    void setByte (int position, juce::uint8 value);
    bool isOn (int position) const { return getByte (position) == 1; }

    int getInt (int position) const;
    void setInt (int position, int value);

    // Writes the block to the file (temporary file, then replace). Another instance shares the
    // file, so only the values this block changed since it was loaded or last saved are written
    // over what the file holds now, each integer whole; a file of fewer than 400 bytes, or none,
    // takes the whole block. A file that already holds the result is not written again, and one
    // that exists but cannot be read is left as it is. Nothing is read or written while the block
    // holds no change since it was loaded or saved and the file exists. Reading, merging and
    // writing hold the file's lock (beside it, ".lock"), which every instance takes, in this and
    // other processes; a save that cannot have it within lockWaitMs fails, with *lockBusy set
    // when another holder had it. Returns false when nothing could be written.
    bool saveTo (const juce::File& file, int lockWaitMs = 0, bool* lockBusy = nullptr);

private:
    bool holds (int position, int length) const;

    juce::CriticalSection dataLock, saveLock;
    juce::MemoryBlock bytes;
    juce::MemoryBlock lastKnown;  // the block as last loaded or saved

    JUCE_DECLARE_NON_COPYABLE (SettingsBlock)
};
