#include "engine/MidiOutputQueue.h"

MidiOutputQueue::MidiOutputQueue (int capacityBytes)
    : fifo (capacityBytes), storage ((size_t) capacityBytes)
{
    // Every page is touched now, so that no addition meets a page fault on its first pass
    // through the storage (a write, as a read would map the shared zero page only).
    auto* bytes = static_cast<volatile juce::uint8*> (storage.get());
    for (int i = 0; i < capacityBytes; i += 1024)
        bytes[i] = 0;
}

bool MidiOutputQueue::push (const juce::uint8* data, int size, double dueMs, int chunkSize, bool inOrder, int limitBytes, juce::uint64 ticket)
{
    if (size <= 0)
        return false;

    const juce::SpinLock::ScopedLockType sl (writeLock);
    if (! admit (recordBytes (size), limitBytes))
        return false;
    write (data, size, dueMs + (inOrder ? orderShift (dueMs, dueMs) : 0.0), chunkSize, ticket);
    return true;
}

bool MidiOutputQueue::push (const juce::MidiBuffer& block, double startMs, double msPerSample, int chunkSize, bool inOrder, int limitBytes)
{
    if (block.isEmpty())
        return true;

    int bytes = 0;
    for (const auto event : block)
        bytes += recordBytes (event.numBytes);

    const juce::SpinLock::ScopedLockType sl (writeLock);
    if (! admit (bytes, limitBytes))
        return false;
    const auto shift = inOrder ? orderShift (startMs + msPerSample * block.getFirstEventTime(),
                                             startMs + msPerSample * block.getLastEventTime())
                               : 0.0;
    for (const auto event : block)
        write (event.data, event.numBytes, startMs + shift + msPerSample * event.samplePosition, chunkSize);
    return true;
}

// Under writeLock, so that a check and the additions it allows are one step for other callers.
bool MidiOutputQueue::admit (int bytes, int limitBytes)
{
    if (held.load() + bytes > juce::jmin (limitBytes, getCapacity()))
        return false;
    held += bytes;
    return true;
}

// How much later an addition due from firstDueMs to lastDueMs must be so as not to overtake what
// was added in order before it; moving it whole keeps the spacing of its own messages.
double MidiOutputQueue::orderShift (double firstDueMs, double lastDueMs)
{
    const auto shift = juce::jmax (0.0, lastInOrderDueMs - firstDueMs);
    lastInOrderDueMs = lastDueMs + shift;
    return shift;
}

// A record is the header followed by the bytes, and is published whole, so the sender never
// sees half of one.
void MidiOutputQueue::write (const juce::uint8* data, int size, double dueMs, int chunkSize, juce::uint64 ticket)
{
    const Header header { dueMs, size, chunkSize, ticket };
    const int total = recordBytes (size);
    int start1, size1, start2, size2;
    fifo.prepareToWrite (total, start1, size1, start2, size2);
    jassert (size1 + size2 == total);  // admit keeps the bytes held within the storage
    copyIn (start1, &header, (int) sizeof (Header));
    copyIn (start1 + (int) sizeof (Header), data, size);
    fifo.finishedWrite (total);
}

bool MidiOutputQueue::pop (Header& header, std::vector<juce::uint8>& bytes)
{
    if (fifo.getNumReady() < (int) sizeof (Header))
        return false;

    int start1, size1, start2, size2;
    fifo.prepareToRead ((int) sizeof (Header), start1, size1, start2, size2);
    copyOut (start1, &header, (int) sizeof (Header));

    bytes.resize ((size_t) header.size);
    copyOut (start1 + (int) sizeof (Header), bytes.data(), header.size);
    fifo.finishedRead (recordBytes (header.size));
    return true;
}

// Records wrap around the end of the storage where they must.
void MidiOutputQueue::copyIn (int position, const void* source, int size)
{
    const auto capacity = fifo.getTotalSize();
    position %= capacity;
    const auto firstPart = juce::jmin (size, capacity - position);
    memcpy (storage + position, source, (size_t) firstPart);
    memcpy (storage.get(), static_cast<const juce::uint8*> (source) + firstPart, (size_t) (size - firstPart));
}

void MidiOutputQueue::copyOut (int position, void* destination, int size) const
{
    const auto capacity = fifo.getTotalSize();
    position %= capacity;
    const auto firstPart = juce::jmin (size, capacity - position);
    memcpy (destination, storage + position, (size_t) firstPart);
    memcpy (static_cast<juce::uint8*> (destination) + firstPart, storage.get(), (size_t) (size - firstPart));
}
