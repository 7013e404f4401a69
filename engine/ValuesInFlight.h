#pragma once

#include "model/ProgramFormat.h"
#include <array>
#include <atomic>
#include <juce_core/juce_core.h>

// The last value of each edit byte handed to the output for the instrument, with when it is due
// (on the output's clock). What is due later than now has not reached the instrument: a program
// the instrument chooses by itself replaces its edit buffer before such a value lands, so the
// value holds on top of the program chosen.
//
// sent may run on any sending thread, the audio thread among them, without a lock: each byte is
// one atomic word, its value with its due time. A value of a byte is due no sooner than the one
// sent before it, as the output keeps a parameter's values in their order.
class ValuesInFlight
{
public:
    ValuesInFlight() noexcept
    {
        for (auto& e : entries)
            e.store (0, std::memory_order_relaxed);
    }

    void sent (int byte, int value, double dueMs) noexcept
    {
        if (! juce::isPositiveAndBelow (byte, ProgramFormat::recordSize))
            return;
        auto& entry = entries[(size_t) byte];
        auto was = entry.load (std::memory_order_relaxed);
        while (! entry.compare_exchange_weak (was, (juce::jmax (ticksOf (dueMs), was >> valueBits) << valueBits) | (juce::uint64) (value & valueMask)))
        {
        }
    }

    // Each byte whose last value is due after nowMs: use (byte, value).
    template <typename Use>
    void forEachDueAfter (double nowMs, Use&& use) const
    {
        const auto now = ticksOf (nowMs);
        for (int i = 0; i < ProgramFormat::recordSize; ++i)
            if (const auto entry = entries[(size_t) i].load (std::memory_order_relaxed); (entry >> valueBits) > now)
                use (i, (int) (entry & valueMask));
    }

private:
    // Due times in sixteenths of a millisecond above the edit byte's 8 bits.
    static constexpr int valueBits = 8;
    static constexpr juce::uint64 valueMask = (1u << valueBits) - 1;
    static juce::uint64 ticksOf (double ms) noexcept { return ms > 0.0 ? (juce::uint64) (ms * 16.0) : 0; }

    std::array<std::atomic<juce::uint64>, ProgramFormat::recordSize> entries;
};
