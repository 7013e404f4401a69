#pragma once

#include "engine/EventCode.h"
#include <array>
#include <atomic>
#include <cstddef>

// The engine's event codes on their way to the panel. Any thread may post (the audio thread,
// the MIDI input thread, the message thread); one thread, the panel's, takes them out.
//
// A bounded ring preallocated at construction. Posting never waits and never allocates: it
// claims a cell with one compare-and-swap and gives up at once when the ring is full. A code
// given up is remembered only as "codes were lost", after which the panel refreshes everything
// it shows from the engine's state instead of from the codes.
class EngineEventQueue
{
public:
    static constexpr std::size_t capacity = 16384;

    EngineEventQueue() noexcept;

    // False when the ring is full; the code is then lost and wasAnyLost will say so.
    bool post (EventCode code) noexcept;

    // Calls handle (code) for every code posted so far, in order. A poster that has claimed a
    // cell but not yet filled it stops the drain there: its code and the later ones come with
    // the next call. Consumer thread only.
    template <typename Handler>
    void takeAll (Handler&& handle)
    {
        EventCode code;
        while (takeOne (code))
            handle (code);
    }

    // True once after codes were lost since the last call.
    bool wasAnyLost() noexcept { return lost.exchange (false); }

private:
    bool takeOne (EventCode& code) noexcept;

    struct Cell
    {
        std::atomic<std::size_t> sequence { 0 };
        EventCode code = 0;
    };

    static constexpr std::size_t mask = capacity - 1;
    static_assert ((capacity & mask) == 0, "the capacity must be a power of two");

    std::array<Cell, capacity> cells;
    alignas (64) std::atomic<std::size_t> postPosition { 0 };
    alignas (64) std::size_t takePosition = 0;
    std::atomic<bool> lost { false };
};
