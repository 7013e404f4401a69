#include "engine/state/EditStateLog.h"
#include <gtest/gtest.h>
#include <thread>

// Rule 4 in the plug-in: what waits for the engine's lock is taken in order, reads back as it will
// be, and the log stays bounded.
namespace
{
// A plug-in's edit buffer and location as the log's taker applies to them.
struct Taker
{
    void take (EditStateLog& log)
    {
        log.takeWaiting ([this] (const EditStateLog::Barrier& b, const juce::uint8* record)
                         {
                             if (b.movesLocation)
                                 location = b.bank * 99 + b.program;
                             if (b.loadsSlot)
                                 editBuffer.fill ((juce::uint8) slotValue (b.bank, b.program));
                             if (b.recordToEditBuffer)
                                 std::memcpy (editBuffer.data(), record, editBuffer.size());
                         },
                         [this] (int id, juce::uint8 value) { editBuffer[(size_t) id] = value; });
    }

    // Every byte of the program in a slot is the same number.
    static int slotValue (int bank, int program) { return (bank * 99 + program) % 200; }

    std::array<juce::uint8, EditStateLog::recordSize> editBuffer {};
    int location = 0;
};

EditStateLog::Barrier selection (int bank, int program)
{
    EditStateLog::Barrier b;
    b.bank = bank;
    b.program = program;
    b.movesLocation = b.loadsSlot = true;
    return b;
}

const auto slotByte = [] (int bank, int program, int) { return Taker::slotValue (bank, program); };
}

// A value set after a selection holds on the program chosen; one set before it is left behind
// (4a); meanwhile each reads back as it will be (4c).
TEST (EditStateLog, ValuesAndSelectionsAreTakenInTheirOrderAndReadBackAsTheyWillBe)
{
    EditStateLog log;
    Taker taker;
    log.addValue (5, 11);
    EXPECT_EQ (log.readBack (5, slotByte), 11);
    log.addBarrier (selection (1, 4));
    EXPECT_EQ (log.readBack (5, slotByte), Taker::slotValue (1, 4)) << "a value before a selection read back over it";
    log.addValue (7, 22);
    EXPECT_EQ (log.readBack (7, slotByte), 22);
    ASSERT_TRUE (log.waitingLocation().has_value());
    EXPECT_EQ (log.waitingLocation()->second, 4);

    taker.take (log);
    EXPECT_FALSE (log.hasWaiting());
    EXPECT_EQ (taker.location, 99 + 4);
    EXPECT_EQ (taker.editBuffer[5], Taker::slotValue (1, 4));
    EXPECT_EQ (taker.editBuffer[7], 22);
    EXPECT_FALSE (log.readBack (7, slotByte).has_value()) << "taken, it reads from the edit buffer";
}

// A record that replaces the edit buffer reads back from the record; a location moved alone
// changes no byte.
TEST (EditStateLog, ARecordReplacesTheEditBufferAndALocationAloneChangesNoByte)
{
    EditStateLog log;
    std::array<juce::uint8, EditStateLog::recordSize> record;
    record.fill (99);
    EditStateLog::Barrier replace;
    replace.recordToEditBuffer = true;
    log.addBarrier (replace, record.data());
    EditStateLog::Barrier moveOnly;
    moveOnly.bank = 2;
    moveOnly.program = 3;
    moveOnly.movesLocation = true;
    log.addBarrier (moveOnly);
    EXPECT_EQ (log.readBack (10, slotByte), 99);
    Taker taker;
    taker.take (log);
    EXPECT_EQ (taker.editBuffer[10], 99);
    EXPECT_EQ (taker.location, 2 * 99 + 3);
}

// Hundreds of selections while nobody takes (the lock held for long): the log stays bounded, the
// last selection and the values after it are what the taker ends with.
TEST (EditStateLog, AFullLogKeepsTheNewestSelection)
{
    EditStateLog log;
    for (int i = 0; i < 3 * EditStateLog::maxSegments; ++i)
    {
        ASSERT_TRUE (log.addBarrier (selection (i % 8, i % 99))) << i;
        log.addValue (i % 1000, (juce::uint8) (i % 256));
    }
    const int last = 3 * EditStateLog::maxSegments - 1;
    Taker taker;
    taker.take (log);
    EXPECT_EQ (taker.location, (last % 8) * 99 + last % 99);
    EXPECT_EQ (taker.editBuffer[(size_t) (last % 1000)], (juce::uint8) (last % 256));
    EXPECT_EQ (taker.editBuffer[(size_t) ((last - 1) % 1000)], Taker::slotValue (last % 8, last % 99))
        << "a value set before the last selection outlived it";
}

// The placer adds while a taker takes on another thread: nothing is taken twice or lost, and the
// last value of each byte is the one the edit buffer ends with.
TEST (EditStateLog, AddingWhileTakingLosesNothing)
{
    EditStateLog log;
    Taker taker;
    std::atomic<bool> done { false };
    std::thread adder ([&]
    {
        for (int i = 0; i < 200000; ++i)
        {
            if (i % 5000 == 0)
                while (! log.addBarrier (selection (0, 1)))
                    std::this_thread::yield();
            log.addValue (i % 1024, (juce::uint8) (i / 1024 % 256));
        }
        done = true;
    });
    while (! done)
        taker.take (log);
    adder.join();
    taker.take (log);
    for (int id = 0; id < 1024; ++id)
        EXPECT_EQ (taker.editBuffer[(size_t) id], (juce::uint8) ((199999 - (199999 - id) % 1024) / 1024 % 256)) << id;
}
