#pragma once

#include "model/Bank_Program.h"
#include "model/ProgramFormat.h"
#include <array>
#include <atomic>

// Edit-buffer bytes that wait, one value for each byte, stored and taken without a lock: what the
// host automated on its audio thread while another thread held the engine's lock waits here until
// a holder of the lock stores it, the next audio block or whatever reads the edit buffer whole
// before then (a state save, a write, a comparison). Whatever replaces the edit buffer drops them
// instead, since they belonged to the program it replaces. Either way they keep their place in
// the order of the host's calls. (The engine keeps the values that wait behind a host's program
// selection this way too.)
//
// store, read, take, forget and takeEach may run on any thread at any time (each byte is taken
// once, by one taker); applyTo and drop run with the engine's lock held. A byte stored while they
// run is either taken by them or waits for the next.
class PendingEditBytes
{
public:
    PendingEditBytes() noexcept;

    void store (int id, juce::uint8 value) noexcept;
    // The byte that waits for `id`, or -1 when none does.
    int read (int id) const noexcept;
    // Takes the byte that waits for `id` (-1: none did).
    int take (int id) noexcept;
    // Drops the byte that waits for `id` if it is still `value`.
    void forget (int id, int value) noexcept;
    // Moves every waiting byte into the edit buffer of `bank`.
    void applyTo (Bank_Program& bank) noexcept;
    // Takes every waiting byte, in the order of their ids: use (id, value).
    template <typename Use>
    void takeEach (Use&& use)
    {
        if (! anyWaiting.exchange (false))
            return;
        for (int i = 0; i < ProgramFormat::recordSize; ++i)
            if (auto& byte = bytes[(size_t) i]; byte.load (std::memory_order_relaxed) >= 0)
                if (const auto value = byte.exchange (-1); value >= 0)
                    use (i, value);
    }
    void drop() noexcept;

private:
    std::array<std::atomic<int>, ProgramFormat::recordSize> bytes;
    std::atomic<bool> anyWaiting { false };
};
