/*
 * Logs changes to the edit state in a ring of segments, each a barrier (a move of the location, a
 * load or a whole record) followed by the single values set after it. addBarrier opens a new
 * segment and addValue writes into the newest one. The positions `added` and `taken` only count
 * up, and their difference tells how full the ring is. Everything shared is atomic, and data is
 * stored before the word that announces it.
 */
#include "engine/state/EditStateLog.h"

EditStateLog::Segment::Segment()
{
    for (auto& byte : record)
        byte.store (0, std::memory_order_relaxed);
    // -1 means no value; it lies outside the 0-255 of a byte, which is why the values are wider
    // than one.
    for (auto& value : values)
        value.store (-1, std::memory_order_relaxed);
    for (auto& bits : valueSet)
        bits.store (0, std::memory_order_relaxed);
}

EditStateLog::EditStateLog() : segments (new Segment[(size_t) maxSegments]) {}

// Bank in bits 0-3, program in bits 4-11, the four kinds of change above them.
juce::uint32 EditStateLog::pack (const Barrier& barrier) noexcept
{
    // Bank 2, program 5 with a move of the location gives 0x1052. Larger numbers are cut to their
    // field, so bank 16 would become 0. The waitsBit that write adds must stay clear of these 16
    // bits.
    return (juce::uint32) (barrier.bank & 0xf) | ((juce::uint32) (barrier.program & 0xff) << 4)
         | (barrier.movesLocation ? 1u << 12 : 0u) | (barrier.loadsSlot ? 1u << 13 : 0u)
         | (barrier.recordToSlot ? 1u << 14 : 0u) | (barrier.recordToEditBuffer ? 1u << 15 : 0u);
}

EditStateLog::Barrier EditStateLog::unpack (juce::uint32 word) noexcept
{
    Barrier barrier;
    barrier.bank = (int) (word & 0xf);
    barrier.program = (int) ((word >> 4) & 0xff);
    barrier.movesLocation = (word & (1u << 12)) != 0;
    barrier.loadsSlot = (word & (1u << 13)) != 0;
    barrier.recordToSlot = (word & (1u << 14)) != 0;
    barrier.recordToEditBuffer = (word & (1u << 15)) != 0;
    return barrier;
}

bool EditStateLog::addBarrier (const Barrier& barrier, const juce::uint8* record) noexcept
{
    // `added` is read and later stored in two steps, so only one thread may add barriers.
    const auto position = added.load (std::memory_order_relaxed);
    if (position - taken.load (std::memory_order_acquire) >= (juce::uint64) maxSegments)
        return replaceNewest (barrier, record);
    write (segmentAt (position), barrier, record);
    // Raised only once the segment is written, so a reader that sees the new position finds its
    // barrier there.
    added.store (position + 1, std::memory_order_seq_cst);
    return true;
}

void EditStateLog::write (Segment& segment, const Barrier& barrier, const juce::uint8* record) noexcept
{
    if (barrier.hasRecord() && record != nullptr)
        for (size_t i = 0; i < segment.record.size(); ++i)
            segment.record[i].store (record[i], std::memory_order_relaxed);
    // Stored last, with release: whoever acquires a waiting barrier also sees the record bytes
    // copied before it.
    segment.barrier.store (pack (barrier) | waitsBit, std::memory_order_release);
}

// The ring is full, so the newest segment is not the one being taken: it may be rewritten. The
// barrier replaces the edit buffer, so the values after the newest barrier are left behind, and
// that barrier too, but for a move of the location, which stays unless this one moves it.
bool EditStateLog::replaceNewest (const Barrier& barrier, const juce::uint8* record) noexcept
{
    auto& segment = segmentAt (added.load (std::memory_order_relaxed) - 1);
    const auto newest = unpack (segment.barrier.load (std::memory_order_relaxed));
    // A record bound for a slot, old or new, cannot be merged without losing something, nor can a
    // barrier that leaves the edit buffer alone. Nothing is changed then, and the caller learns it
    // from false.
    if (! barrier.changesEditBuffer() || barrier.recordToSlot || newest.recordToSlot)
        return false;
    auto merged = barrier;
    if (! barrier.movesLocation && newest.movesLocation)
    {
        // If the newest barrier moves to bank 1, program 7 and this one only replaces the edit
        // buffer, the merged one does both.
        merged.bank = newest.bank;
        merged.program = newest.program;
        merged.movesLocation = true;
    }
    write (segment, merged, record);
    // The marks in valueSet and anyValue stay, so a marked id may hold -1.
    for (auto& value : segment.values)
        value.store (-1, std::memory_order_relaxed);
    return true;
}

void EditStateLog::addValue (int id, juce::uint8 value) noexcept
{
    if (! juce::isPositiveAndBelow (id, recordSize))
        return;
    auto& segment = segmentAt (added.load (std::memory_order_relaxed) - 1);
    segment.values[(size_t) id].store ((juce::int16) value, std::memory_order_seq_cst);
    // Set after the value, so a reader that sees the bit finds the value; id 70 is bit 6 of word
    // 1. Setting an id again overwrites its value.
    segment.valueSet[(size_t) id / 64].fetch_or ((juce::uint64) 1 << (id % 64), std::memory_order_seq_cst);
    segment.anyValue.store (true, std::memory_order_seq_cst);
}

bool EditStateLog::hasWaiting() const noexcept
{
    const auto first = taken.load (std::memory_order_seq_cst);
    const auto& segment = segmentAt (first);
    // The segment at `taken` can still receive values while it is the newest, so it is judged by
    // its own contents; any segment beyond it counts as waiting.
    return added.load (std::memory_order_seq_cst) > first + 1 || waits (segment.barrier.load()) || segment.anyValue.load();
}

std::optional<std::pair<int, int>> EditStateLog::waitingLocation() const noexcept
{
    // Runs from the newest segment back, so the latest move wins: with added 7 and taken 4 it
    // looks at 6, 5 and 4. `taken` is read again each turn, as it may advance meanwhile.
    for (auto position = added.load (std::memory_order_acquire); position-- > taken.load (std::memory_order_acquire);)
    {
        const auto word = segmentAt (position).barrier.load (std::memory_order_acquire);
        if (const auto barrier = unpack (word); waits (word) && barrier.movesLocation)
            return std::pair { barrier.bank, barrier.program };
    }
    return std::nullopt;
}
