#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

// Messages bound for the instrument, each with the time it is due. Any thread adds (the audio
// thread among them): an addition copies the bytes into storage reserved at construction under a
// spin lock held only for that copy, so it never allocates and never waits on slow work. One
// thread, the sender, takes them out in the order they were added and releases each one once it
// is done with it.
//
// What is held counts from the addition to the release, so it covers what the sender has taken
// out but not yet delivered: an addition is refused when it would take the bytes held past the
// limit its caller gives, and the queue never grows.
class MidiOutputQueue
{
public:
    struct Header
    {
        double dueMs = 0.0;        // on MidiOutputQueue::nowMs
        juce::int32 size = 0;      // bytes of the message
        juce::int32 chunkSize = 0; // longest piece the message may leave in
        juce::uint64 ticket = 0;   // names a message whose fate its sender asks for; 0: none
    };

    explicit MidiOutputQueue (int capacityBytes);

    // The clock of every due time: monotonic, high resolution, and never wrapping.
    static double nowMs() noexcept { return juce::Time::getMillisecondCounterHiRes(); }

    static int recordBytes (int messageSize) noexcept { return (int) sizeof (Header) + messageSize; }
    int getCapacity() const noexcept { return fifo.getTotalSize() - 1; }
    int getHeldBytes() const noexcept { return held.load(); }
    bool hasWaiting() const noexcept { return fifo.getNumReady() > 0; }

    // Adds one message, or every event of a block (each due at startMs + msPerSample x its
    // position), whole or not at all; false when the bytes held would pass limitBytes.
    // An addition inOrder is moved later as a whole where needed, so that none of it is due
    // before the last message added inOrder earlier. A message's ticket comes out with it.
    bool push (const juce::uint8* data, int size, double dueMs, int chunkSize, bool inOrder, int limitBytes, juce::uint64 ticket = 0);
    bool push (const juce::MidiBuffer& block, double startMs, double msPerSample, int chunkSize, bool inOrder, int limitBytes);

    // Sender thread only: the oldest message, false when none waits; then release its record
    // once it has left or been given up.
    bool pop (Header& header, std::vector<juce::uint8>& bytes);
    void release (int messageSize) noexcept { held -= recordBytes (messageSize); }

private:
    bool admit (int bytes, int limitBytes);
    double orderShift (double firstDueMs, double lastDueMs);
    void write (const juce::uint8* data, int size, double dueMs, int chunkSize, juce::uint64 ticket = 0);
    void copyIn (int position, const void* source, int size);
    void copyOut (int position, void* destination, int size) const;

    juce::AbstractFifo fifo;
    juce::HeapBlock<juce::uint8> storage;
    juce::SpinLock writeLock;
    std::atomic<int> held { 0 };
    double lastInOrderDueMs = 0.0;  // under writeLock

    JUCE_DECLARE_NON_COPYABLE (MidiOutputQueue)
};
