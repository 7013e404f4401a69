// Rule 2 (order): nothing is due before what the plug-in took earlier that it could change or be
// changed by; everything after a program selection the plug-in took comes after it, whatever
// holds the selection up: the engine's lock taken, the host bypassing the plug-in. Checked where
// the simulated instrument receives everything and in what the plug-in holds.
#include "tests/plugin/WayFixture.h"

class Order : public WayFixture
{
protected:
    // Bypassed blocks on a worker, as a host plays them, until the condition holds; false when it
    // does not within the time given.
    bool playBypassedBlocksUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        return runMessagesUntil ([&]
        {
            onWorker ([this] { playBypassedBlock(); });
            return condition();
        }, timeoutMs);
    }
};

// The host bypasses the plug-in right after a Program Change that found the engine's lock taken.
// The lock comes free while the bypass goes on: the plug-in makes the program chosen, and an edit
// the user makes on the panel during the bypass comes after it and holds on that program, in the
// plug-in and on the instrument, when the bypass ends.
TEST_F (Order, AnEditMadeDuringABypassComesAfterTheProgramChangeTakenBeforeIt)
{
    const ProgramLocation chosen { 0, 12 };
    for (const int latencyMs : { 0, 250 })
    {
        SCOPED_TRACE (std::to_string (latencyMs) + " ms");
        auto& p = prepare (latencyMs);
        const auto parameter = parameterThatDiffersBetween (startProgram, chosen);
        const auto edited = valueOtherThan (parameter, { stored (startProgram)[parameter], stored (chosen)[parameter] });
        {
            way::AnotherThreadHoldsTheEnginesLock held (p);
            onWorker ([&]
            {
                playBlock (programChange (chosen));
                playBypassedBlock();
            });
            ASSERT_TRUE (held.releaseInTime());
        }
        const bool made = playBypassedBlocksUntil ([&] { return way::plugInsProgram (p).index() == chosen.index(); }, 2000);
        EXPECT_TRUE (made) << "rule 2 (order): the host chose " << textOf (chosen) << " before the bypass; the engine's lock has been free for 2 s of "
                           << "bypassed blocks, and the plug-in is still on " << textOf (way::plugInsProgram (p));

        way::panelEdits (p, parameter, edited);
        onWorker ([&]
        {
            playBypassedBlock();
            playBlock();  // the bypass ends
        });
        playABlockWithTheLockFree();
        ASSERT_TRUE (settle()) << "rule 2 (order): nothing settled";
        const auto h = holdings ({ parameter });
        EXPECT_TRUE (h.agree && way::plugInsProgram (p).index() == chosen.index() && instrument.getEditBuffer()[parameter] == edited)
            << "rule 2 (order): edited " << edited << " on the panel during the bypass, after the host chose " << textOf (chosen) << ": " << h.text;
    }
}
