#pragma once

#include "model/Bank_Program.h"
#include "model/ProgramFormat.h"
#include <array>
#include <atomic>

// Edit-buffer bytes the host automated on its audio thread while another thread held the
// engine's lock. They wait here, without a lock, until a holder of the lock stores them: the
// next audio block, or whatever reads the edit buffer whole before then (a state save, a write,
// a comparison). Whatever replaces the edit buffer drops them instead, since they belonged to
// the program it replaces. Either way they keep their place in the order of the host's calls.
//
// store and read may run on any thread at any time; applyTo and drop run with the engine's lock
// held. A byte stored while they run is either taken by them or waits for the next.
class PendingEditBytes
{
public:
    PendingEditBytes() noexcept;

    void store (int id, juce::uint8 value) noexcept;
    // The byte that waits for `id`, or -1 when none does.
    int read (int id) const noexcept;
    // Moves every waiting byte into the edit buffer of `bank`.
    void applyTo (Bank_Program& bank) noexcept;
    void drop() noexcept;

private:
    std::array<std::atomic<int>, ProgramFormat::recordSize> bytes;
    std::atomic<bool> anyWaiting { false };
};
