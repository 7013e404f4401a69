#include "engine/way/ChangeInbox.h"

ChangeInbox::ChangeInbox() : storage ((size_t) capacityBytes, true)
{
    // Every page is touched now (zeroed), so that no record meets a page fault on its first pass,
    // and no stale header reads as published: a header is published only at its own ticket.
    for (int position = 0; position < capacityBytes; position += headerBytes)
        new (storage.get() + position) Header { { ~(Ticket) 0 }, 0, 0 };
}

bool ChangeInbox::hasPublished() const noexcept
{
    const auto ticket = taken.load (std::memory_order_seq_cst);
    return headerAt (ticket)->publishedAt.load (std::memory_order_seq_cst) == ticket;
}

// A record never wraps: where it would run past the end of the storage, the rest of the lap is
// reserved with it as padding, published at once, and the record starts the next lap.
std::optional<ChangeInbox::Ticket> ChangeInbox::reserve (int bytes, int limitBytes) noexcept
{
    auto start = reserved.load (std::memory_order_acquire);
    for (;;)
    {
        const auto offset = (int) (start % capacityBytes);
        const auto padding = offset + bytes > capacityBytes ? capacityBytes - offset : 0;
        const auto end = start + (Ticket) (padding + bytes);
        // Others may have added and had taken more than this adder's look at `reserved` saw: the
        // room is then counted from a fresh look, not from a start already taken past.
        const auto takenNow = taken.load (std::memory_order_acquire);
        if (takenNow > start)
        {
            start = reserved.load (std::memory_order_acquire);
            continue;
        }
        if (end - takenNow > (Ticket) limitBytes)
            return std::nullopt;
        if (reserved.compare_exchange_weak (start, end, std::memory_order_acq_rel, std::memory_order_relaxed))
        {
            if (padding > 0)
            {
                auto* header = headerAt (start);
                header->size = (juce::uint32) padding;
                header->kind = paddingKind;
                header->publishedAt.store (start, std::memory_order_seq_cst);
            }
            return start + (Ticket) padding;
        }
    }
}
