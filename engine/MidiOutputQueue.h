#pragma once

#include <juce_core/juce_core.h>
#include <vector>

// Messages bound for the instrument, each with the time it is due. Any thread adds (the audio
// thread among them): an addition copies the bytes into storage reserved at construction under a
// spin lock held only for that copy, so it never allocates and never waits on slow work. One
// thread, the sender, takes them out in the order they were added.
class MidiOutputQueue
{
public:
    struct Header
    {
        double dueMs = 0.0;     // on the millisecond counter
        juce::int32 size = 0;   // bytes of the message
        juce::int32 chunkSize = 0; // longest piece the message may leave in
    };

    explicit MidiOutputQueue (int capacityBytes);

    // False when there is no room now (the sender is behind), or never can be.
    bool push (const juce::uint8* data, int size, double dueMs, int chunkSize);
    bool fitsEver (int size) const noexcept;

    // Sender thread only: the oldest message, false when none waits.
    bool pop (Header& header, std::vector<juce::uint8>& bytes);

private:
    void copyIn (int position, const void* source, int size);
    void copyOut (int position, void* destination, int size) const;

    juce::AbstractFifo fifo;
    juce::HeapBlock<juce::uint8> storage;
    juce::SpinLock writeLock;

    JUCE_DECLARE_NON_COPYABLE (MidiOutputQueue)
};
