#include "engine/output/MidiOutputQueue.h"

MidiOutputQueue::MidiOutputQueue (int capacityBytes)
    : fifo (capacityBytes), storage ((size_t) capacityBytes)
{
    // Every page is touched now, so that no addition meets a page fault on its first pass
    // through the storage (a write, as a read would map the shared zero page only).
    auto* bytes = static_cast<volatile juce::uint8*> (storage.get());
    for (int i = 0; i < capacityBytes; i += 1024)
        bytes[i] = 0;
}

// A record is the header followed by the bytes, and is published whole, so the consumer never
// sees half of one.
bool MidiOutputQueue::push (const juce::uint8* data, int size, const Header& header)
{
    const int total = recordBytes (size);
    if (size < 0 || fifo.getFreeSpace() < total)
        return false;

    int start1, size1, start2, size2;
    fifo.prepareToWrite (total, start1, size1, start2, size2);
    auto stored = header;
    stored.size = size;
    copyIn (start1, &stored, (int) sizeof (Header));
    if (size > 0)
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
    // An empty record's vector may hold no storage: memcpy is not given its null pointer.
    if (header.size > 0)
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
