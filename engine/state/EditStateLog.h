#pragma once

#include "model/ProgramFormat.h"
#include <juce_core/juce_core.h>
#include <array>
#include <atomic>
#include <memory>
#include <optional>

// Rule 4 (agreement): once delivered (the output has delivered everything and the plug-in has
// taken everything it received), the plug-in, the instrument and what the host reads back hold the
// same program (bank and slot) and every edit byte.
// 4a. The plug-in takes every change to its edit buffer and program location in the order the way
//     to the instrument placed it (WayToTheInstrument), which is the order the instrument gets it
//     in (rule 2): a value set after a selection holds on the program chosen.
// 4b. What is placed and not yet taken waits here, and only here, until a holder of the engine's
//     lock takes it (the lock's holder duty: whoever takes the lock first takes what waits, and
//     whoever lets go of it last). Nothing else that waits for the lock changes the edit buffer.
// 4c. What the host and the panel read back is the edit buffer with what waits here over it
//     (readBack): a value the host sets reads back as set when its call returns, and a program it
//     chose reads back as that program's values.
// 4d. A report of the instrument's own (a program chosen there, its edit buffer dumped, a knob
//     turned) folds in as the instrument took it: see InstrumentReports.
// (A host state restore or a choice from the host's program list replaces the edit buffer and
// sends nothing: the instrument is then out of step by design until the next selection or dump.)
//
// The log is a ring of segments. A segment begins with a barrier (what replaces the edit buffer
// or moves the location), which every change before it leaves behind, and holds the newest value
// of each byte set after it: values between two barriers keep nothing of their order but the
// last, so the log's room is bounded by the barriers alone. Where the ring is full (the lock held
// while hundreds of programs were chosen), a barrier that replaces the edit buffer takes the place
// of the newest one waiting, which it leaves behind anyway.
//
// One thread at a time adds (the placer, in its turn); one at a time takes (a holder of the
// engine's lock); any thread reads back, without a lock. Nothing here allocates or waits.
class EditStateLog
{
public:
    static constexpr int maxSegments = 256;
    static constexpr int recordSize = ProgramFormat::recordSize;

    // What leaves every change before it behind: a move of the location, a new edit buffer, a
    // program stored in a bank slot, or several of these.
    struct Barrier
    {
        int bank = 0, program = 0;        // the slot concerned
        bool movesLocation = false;       // the slot becomes the current location
        bool loadsSlot = false;           // the edit buffer becomes the program in the slot
        bool recordToSlot = false;        // the slot takes the record given with the barrier
        bool recordToEditBuffer = false;  // the edit buffer becomes that record
        bool changesEditBuffer() const noexcept { return loadsSlot || recordToEditBuffer; }
        bool hasRecord() const noexcept { return recordToSlot || recordToEditBuffer; }
    };

    EditStateLog();

    // The placer's. False (adding nothing) when the log holds maxSegments barriers not yet taken
    // and the newest of them cannot be replaced (it stores a program in a slot, or the barrier
    // does not replace the edit buffer).
    bool addBarrier (const Barrier& barrier, const juce::uint8* record = nullptr) noexcept;
    void addValue (int id, juce::uint8 value) noexcept;

    // A holder of the engine's lock: applyBarrier (barrier, record) and applyValue (id, value) for
    // what waits, in order.
    template <typename ApplyBarrier, typename ApplyValue>
    void takeWaiting (ApplyBarrier&& applyBarrier, ApplyValue&& applyValue)
    {
        for (;;)
        {
            const auto first = taken.load (std::memory_order_relaxed);
            // A segment sealed before its values are taken has all of them in sight.
            const bool sealed = added.load (std::memory_order_seq_cst) > first + 1;
            auto& segment = segmentAt (first);
            if (const auto word = segment.barrier.load (std::memory_order_acquire); waits (word))
            {
                std::array<juce::uint8, recordSize> record;
                for (size_t i = 0; i < record.size(); ++i)
                    record[i] = segment.record[i].load (std::memory_order_relaxed);
                applyBarrier (unpack (word), record.data());
                segment.barrier.store (word & ~waitsBit, std::memory_order_release);
            }
            takeValues (segment, applyValue);
            if (! sealed)
                return;
            taken.store (first + 1, std::memory_order_release);
        }
    }

    bool hasWaiting() const noexcept;

    // 4c: the byte as it will be once what waits is taken; nothing when nothing waiting changes
    // it. slotByte (bank, program, id) reads a bank slot without a lock. Any thread.
    template <typename SlotByte>
    std::optional<int> readBack (int id, SlotByte&& slotByte) const noexcept
    {
        if (! juce::isPositiveAndBelow (id, recordSize))
            return std::nullopt;
        for (auto position = added.load (std::memory_order_acquire); position-- > taken.load (std::memory_order_acquire);)
        {
            const auto& segment = segmentAt (position);
            if (const auto value = segment.values[(size_t) id].load (std::memory_order_acquire); value >= 0)
                return value;
            const auto word = segment.barrier.load (std::memory_order_acquire);
            if (const auto barrier = unpack (word); waits (word) && barrier.changesEditBuffer())
                return barrier.recordToEditBuffer ? (int) segment.record[(size_t) id].load (std::memory_order_relaxed)
                                                  : slotByte (barrier.bank, barrier.program, id);
        }
        return std::nullopt;
    }

    // The location the newest barrier waiting makes current; nothing when none moves it. Any thread.
    std::optional<std::pair<int, int>> waitingLocation() const noexcept;

private:
    // Every member is atomic: a reader may look at a segment while the placer or the taker is at
    // work on it.
    struct Segment
    {
        Segment();
        std::atomic<juce::uint32> barrier { 0 };  // packed, with waitsBit while not yet taken
        std::array<std::atomic<juce::uint8>, recordSize> record;
        std::array<std::atomic<juce::int16>, recordSize> values;  // the newest value set, -1: none
        // A bit for each byte whose value was set, so that a taker visits those alone: the
        // audio thread takes after each value the host sets, and a scan of every byte each time
        // took a third of its block.
        std::array<std::atomic<juce::uint64>, recordSize / 64> valueSet;
        std::atomic<bool> anyValue { false };
    };

    static constexpr juce::uint32 waitsBit = 1u << 31;
    bool replaceNewest (const Barrier& barrier, const juce::uint8* record) noexcept;
    static void write (Segment& segment, const Barrier& barrier, const juce::uint8* record) noexcept;
    static bool waits (juce::uint32 word) noexcept { return (word & waitsBit) != 0; }
    static juce::uint32 pack (const Barrier& barrier) noexcept;
    static Barrier unpack (juce::uint32 word) noexcept;

    Segment& segmentAt (juce::uint64 position) noexcept { return segments[(size_t) (position % maxSegments)]; }
    const Segment& segmentAt (juce::uint64 position) const noexcept { return segments[(size_t) (position % maxSegments)]; }

    // A value the placer sets while this runs is either taken here or waits for the next taker
    // (the placer sets the value, then its bit, then anyValue; this clears them in the opposite
    // order). Values are taken in the order of their bytes.
    template <typename ApplyValue>
    static void takeValues (Segment& segment, ApplyValue& applyValue)
    {
        if (! segment.anyValue.load (std::memory_order_relaxed) || ! segment.anyValue.exchange (false, std::memory_order_acq_rel))
            return;
        for (size_t word = 0; word < segment.valueSet.size(); ++word)
            for (auto bits = takeBits (segment.valueSet[word]); bits != 0; bits &= bits - 1)
                takeValue (segment, (int) word * 64 + lowestBit (bits), applyValue);
    }

    template <typename ApplyValue>
    static void takeValue (Segment& segment, int id, ApplyValue& applyValue)
    {
        auto& slot = segment.values[(size_t) id];
        for (auto value = slot.load (std::memory_order_acquire); value >= 0;)
        {
            applyValue (id, (juce::uint8) value);
            if (slot.compare_exchange_strong (value, (juce::int16) -1, std::memory_order_acq_rel))
                break;
        }
    }

    // Clears a word of valueSet that has a bit set (read first: most are clear, and a clear one
    // is left without a locked write).
    static juce::uint64 takeBits (std::atomic<juce::uint64>& word) noexcept
    {
        return word.load (std::memory_order_relaxed) != 0 ? word.exchange (0, std::memory_order_acq_rel) : 0;
    }

    static int lowestBit (juce::uint64 bits) noexcept { return juce::countNumberOfBits ((bits & (~bits + 1)) - 1); }

    std::unique_ptr<Segment[]> segments;
    // Segments begun (the placer's) and taken whole (the taker's); the last one begun stays open
    // for values until the next barrier begins another.
    std::atomic<juce::uint64> added { 1 }, taken { 0 };
};
