#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include "engine/output/WireReport.h"
#include <vector>

// Messages bound for the instrument, each with the time it is due, from one producing thread at
// a time (the one placing messages on the way to the instrument) to one consuming thread, the
// sender's. An addition copies the bytes into storage reserved at construction: it never
// allocates, never locks and never waits. The consumer takes them out in the order they were
// added.
//
// The room is counted by the caller (MidiOutputSender keeps one budget for all its queues): an
// addition must fit in getCapacity() bytes with everything not yet taken out.
class MidiOutputQueue
{
public:
    // How the sender treats a message on its way out.
    enum class Kind : juce::int16
    {
        plain,  // as it stands
        nrpn,   // four controllers 99, 98, 6, 38: what the instrument already holds is left out
        rest    // no bytes: the instrument is left at rest here (see MidiOutputSender::handRest)
    };

    struct Header
    {
        double dueMs = 0.0;        // on MidiOutputQueue::nowMs
        juce::int32 size = 0;      // bytes of the message
        juce::int16 chunkSize = 0; // longest piece the message may leave in (at most 6000)
        Kind kind = Kind::plain;
        juce::uint64 ticket = 0;   // names a message whose fate its sender asks for; 0: none
        juce::int16 editByte = -1; // the edit-buffer byte an NRPN sets; -1: none
        WireReport::Selection selects = WireReport::Selection::none;  // makes the instrument take another edit buffer
        bool asks = false;         // asks the instrument for a dump (WireReport)
    };

    explicit MidiOutputQueue (int capacityBytes);

    // The clock of every due time: monotonic, high resolution, and never wrapping.
    static double nowMs() noexcept { return juce::Time::getMillisecondCounterHiRes(); }

    static int recordBytes (int messageSize) noexcept { return (int) sizeof (Header) + messageSize; }
    int getCapacity() const noexcept { return fifo.getTotalSize() - 1; }
    bool hasWaiting() const noexcept { return fifo.getNumReady() > 0; }

    // Producer only: adds one message (a rest mark has no bytes); false (adding nothing) when it
    // does not fit.
    bool push (const juce::uint8* data, int size, const Header& header);

    // Consumer only: the oldest message, false when none waits.
    bool pop (Header& header, std::vector<juce::uint8>& bytes);

private:
    void copyIn (int position, const void* source, int size);
    void copyOut (int position, void* destination, int size) const;

    juce::AbstractFifo fifo;
    juce::HeapBlock<juce::uint8> storage;

    JUCE_DECLARE_NON_COPYABLE (MidiOutputQueue)
};
