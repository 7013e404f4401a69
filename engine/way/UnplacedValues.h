#pragma once

#include "model/ProgramFormat.h"
#include <juce_core/juce_core.h>
#include <array>
#include <atomic>
#include <optional>

// Rule 4c, for what is not placed yet: the host's values, and its choice of a program, from the
// moment its call adds them to the inbox until the placer takes them (an audio thread that finds
// the placer's turn taken returns before then). Each is kept with its ticket, so that the newest
// wins and a placer clears only what it placed. Any thread, without a lock.
class UnplacedValues
{
public:
    using Ticket = juce::uint64;

    UnplacedValues() noexcept
    {
        for (auto& value : values)
            value.store (0, std::memory_order_relaxed);
    }

    // Before the record is published (see ChangeInbox::add). Adders on two threads may note out
    // of their tickets' order: the newer ticket stays.
    void noteValue (int id, int value, Ticket ticket) noexcept
    {
        if (juce::isPositiveAndBelow (id, ProgramFormat::recordSize))
            raise (values[(size_t) id], pack (ticket, value & 0xff));
    }

    void noteLocation (int location, Ticket ticket) noexcept { raise (locationEntry, pack (ticket, location)); }

    void placedValue (int id, Ticket ticket) noexcept
    {
        if (juce::isPositiveAndBelow (id, ProgramFormat::recordSize))
            clear (values[(size_t) id], ticket);
    }

    void placedLocation (Ticket ticket) noexcept { clear (locationEntry, ticket); }

    // The newest of a value set for `id` and a location chosen; slotByte (bank, program, id) reads
    // a bank slot without a lock.
    template <typename SlotByte>
    std::optional<int> readBack (int id, SlotByte&& slotByte) const noexcept
    {
        const auto value = juce::isPositiveAndBelow (id, ProgramFormat::recordSize) ? values[(size_t) id].load() : 0;
        const auto chosen = locationEntry.load();
        if (value != 0 && value > chosen)
            return payloadOf (value);
        if (chosen != 0)
            return slotByte (payloadOf (chosen) / ProgramFormat::programsPerBank, payloadOf (chosen) % ProgramFormat::programsPerBank, id);
        return std::nullopt;
    }

    std::optional<int> location() const noexcept
    {
        const auto chosen = locationEntry.load();
        return chosen != 0 ? std::optional<int> (payloadOf (chosen)) : std::nullopt;
    }

private:
    // The ticket above 16 bits of payload, counted from 1 so that 0 is nothing.
    static juce::uint64 pack (Ticket ticket, int payload) noexcept { return ((ticket + 1) << 16) | (juce::uint64) (payload & 0xffff); }
    static int payloadOf (juce::uint64 entry) noexcept { return (int) (entry & 0xffff); }

    static void raise (std::atomic<juce::uint64>& entry, juce::uint64 packed) noexcept
    {
        auto current = entry.load();
        while (current < packed && ! entry.compare_exchange_weak (current, packed))
        {
        }
    }

    static void clear (std::atomic<juce::uint64>& entry, Ticket ticket) noexcept
    {
        auto current = entry.load();
        while (current != 0 && (current >> 16) == ticket + 1 && ! entry.compare_exchange_weak (current, 0))
        {
        }
    }

    std::array<std::atomic<juce::uint64>, ProgramFormat::recordSize> values;
    std::atomic<juce::uint64> locationEntry { 0 };
};
