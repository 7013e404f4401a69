#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <optional>

// The one ordered inbox of the way to the instrument: every change the host, the panel, the
// user's options and the instrument make to what the instrument holds or plays is written here as
// a record, whichever thread makes it, and its place here is the order the plug-in took it in.
// The placer (WayToTheInstrument) takes the records in that order.
//
// Any thread may add a record, an audio thread too: adding reserves room with a compare-and-swap,
// copies the bytes and publishes the record; it never locks, allocates or waits. A record's
// ticket is its place (the position where its room begins, counted from the start), so tickets
// grow in the order the records were added. The one taking them (one thread at a time, in the
// placer's turn) stops at the first record not yet published, so every record is taken after all
// records added before it.
//
// The room is reserved at construction. It fills only while nobody places (the placer's turn is
// held up): a record that finds no room is refused, and its adder counts it as given up. The last
// vitalRoomBytes are kept for vital records (those that end notes), so that no note is left
// sounding because the inbox was full.
class ChangeInbox
{
public:
    using Ticket = juce::uint64;
    static constexpr int capacityBytes = 1 << 21;
    static constexpr int vitalRoomBytes = 1 << 16;
    static constexpr int headerBytes = 16;

    ChangeInbox();

    // Adds a record of `kind` whose `size` bytes write (destination) fills; its ticket, or
    // nothing when there was no room.
    template <typename Write>
    std::optional<Ticket> add (int kind, int size, Write&& write, bool vital = false) noexcept
    {
        return add (kind, size, write, [] (Ticket) {}, vital);
    }

    // As add, with beforePublishing (ticket) called once the ticket is known and before any
    // placer can take the record: what the adder notes there is never noted after the record
    // was placed.
    template <typename Write, typename BeforePublishing>
    std::optional<Ticket> add (int kind, int size, Write&& write, BeforePublishing&& beforePublishing, bool vital = false) noexcept
    {
        const auto ticket = reserve (recordBytes (size), vital ? capacityBytes : capacityBytes - vitalRoomBytes);
        if (! ticket.has_value())
            return std::nullopt;
        auto* header = headerAt (*ticket);
        header->size = (juce::uint32) recordBytes (size);
        header->kind = (juce::uint32) kind;
        write (payloadOf (header));
        beforePublishing (*ticket);
        header->publishedAt.store (*ticket, std::memory_order_seq_cst);
        return ticket;
    }

    // In the placer's turn: calls take (kind, data, size, ticket) for each published record in
    // order, stopping at the first one not yet published.
    template <typename Take>
    void takePublished (Take&& take)
    {
        for (;;)
        {
            const auto ticket = taken.load (std::memory_order_relaxed);
            auto* header = headerAt (ticket);
            if (header->publishedAt.load (std::memory_order_acquire) != ticket)
                return;
            const auto size = header->size;
            if (header->kind != paddingKind)
                take ((int) header->kind, payloadOf (header), (int) size - headerBytes, ticket);
            clear (header, size);
            taken.store (ticket + size, std::memory_order_seq_cst);
        }
    }

    // Whether a published record waits to be taken.
    bool hasPublished() const noexcept;
    // Every record whose ticket is below this has been taken.
    Ticket takenUpTo() const noexcept { return taken.load (std::memory_order_acquire); }
    // Every record added so far has a ticket below this.
    Ticket addedUpTo() const noexcept { return reserved.load (std::memory_order_acquire); }

private:
    struct Header
    {
        std::atomic<Ticket> publishedAt;  // the record's ticket once its bytes are written
        juce::uint32 size;                // header and payload, a multiple of headerBytes
        juce::uint32 kind;
    };
    static_assert (sizeof (Header) == headerBytes);
    static constexpr juce::uint32 paddingKind = 0xffffffff;

    static int recordBytes (int size) noexcept { return headerBytes + (juce::jmax (0, size) + headerBytes - 1) / headerBytes * headerBytes; }
    Header* headerAt (Ticket position) const noexcept { return reinterpret_cast<Header*> (storage.get() + position % capacityBytes); }
    static juce::uint8* payloadOf (Header* header) noexcept { return reinterpret_cast<juce::uint8*> (header) + headerBytes; }
    std::optional<Ticket> reserve (int bytes, int limitBytes) noexcept;
    // Every place in a record taken where a later header may fall is cleared, so that none reads
    // as published by chance; atomically, since an adder may be looking at the first of them.
    static void clear (Header* header, juce::uint32 size) noexcept
    {
        for (juce::uint32 offset = 0; offset < size; offset += headerBytes)
            reinterpret_cast<Header*> (reinterpret_cast<juce::uint8*> (header) + offset)->publishedAt.store (0, std::memory_order_relaxed);
    }

    juce::HeapBlock<juce::uint8> storage;
    std::atomic<Ticket> reserved { 0 }, taken { 0 };

    JUCE_DECLARE_NON_COPYABLE (ChangeInbox)
};
