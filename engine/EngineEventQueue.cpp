#include "engine/EngineEventQueue.h"

// Each cell's sequence says whose turn it is: equal to a position, the cell is free for the
// poster of that position; one more, it holds that position's code for the taker.
EngineEventQueue::EngineEventQueue() noexcept
{
    for (std::size_t i = 0; i < capacity; ++i)
        cells[i].sequence.store (i, std::memory_order_relaxed);
}

bool EngineEventQueue::post (EventCode code) noexcept
{
    auto position = postPosition.load (std::memory_order_relaxed);
    for (;;)
    {
        auto& cell = cells[position & mask];
        const auto sequence = cell.sequence.load (std::memory_order_acquire);
        const auto lead = (std::ptrdiff_t) sequence - (std::ptrdiff_t) position;
        if (lead == 0)
        {
            if (postPosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
            {
                cell.code = code;
                cell.sequence.store (position + 1, std::memory_order_release);
                return true;
            }
        }
        else if (lead < 0)
        {
            lost.store (true, std::memory_order_relaxed);
            return false;
        }
        else
            position = postPosition.load (std::memory_order_relaxed);
    }
}

bool EngineEventQueue::takeOne (EventCode& code) noexcept
{
    auto& cell = cells[takePosition & mask];
    if (cell.sequence.load (std::memory_order_acquire) != takePosition + 1)
        return false;
    code = cell.code;
    cell.sequence.store (takePosition + capacity, std::memory_order_release);
    ++takePosition;
    return true;
}
