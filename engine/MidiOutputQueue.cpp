#include "engine/MidiOutputQueue.h"

MidiOutputQueue::MidiOutputQueue (int capacityBytes)
    : fifo (capacityBytes), storage ((size_t) capacityBytes)
{
}

bool MidiOutputQueue::fitsEver (int size) const noexcept
{
    return size > 0 && (int) sizeof (Header) + size <= fifo.getTotalSize() - 1;
}

// A record is the header followed by the bytes, and is published whole, so the sender never
// sees half of one.
bool MidiOutputQueue::push (const juce::uint8* data, int size, double dueMs, int chunkSize)
{
    if (! fitsEver (size))
        return false;

    const Header header { dueMs, size, chunkSize };
    const int total = (int) sizeof (Header) + size;

    const juce::SpinLock::ScopedLockType sl (writeLock);
    if (fifo.getFreeSpace() < total)
        return false;

    int start1, size1, start2, size2;
    fifo.prepareToWrite (total, start1, size1, start2, size2);
    copyIn (start1, &header, (int) sizeof (Header));
    copyIn (start1 + (int) sizeof (Header), data, size);
    fifo.finishedWrite (total);
    return true;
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
    fifo.finishedRead ((int) sizeof (Header) + header.size);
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
