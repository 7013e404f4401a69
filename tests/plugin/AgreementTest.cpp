// Rule 4 (agreement): once delivered (the output has delivered everything and the plug-in has
// taken everything it received), the plug-in, the instrument and what the host reads back hold
// the same program and every edit byte. That holds also where a value lands on the instrument
// after it told its edit buffer (by choosing a program, by sending a dump), where the plug-in's
// and the instrument's program choices cross on the wire, and for a value the host sets after
// choosing a program, which holds on that program. Checked where the simulated instrument
// receives everything, the engine on its real threads, the host's blocks on workers of its pool.
#include "tests/plugin/WayFixture.h"

class Agreement : public WayFixture
{
protected:
    void expectAgreement (const std::vector<int>& parameters, const std::string& after)
    {
        ASSERT_TRUE (settle()) << "rule 4 (agreement): nothing settled " << after;
        const auto h = holdings (parameters);
        EXPECT_TRUE (h.agree) << "rule 4 (agreement), " << after << ": " << h.text;
    }
};

// The user chooses a program on the instrument while another thread holds the engine's lock; the
// host automates a value meanwhile, whose NRPN lands on the instrument after the choice. When the
// plug-in takes the choice, the value holds on it there too.
TEST_F (Agreement, AValueThatLandsAfterTheInstrumentsChoiceHoldsInThePlugIn)
{
    auto& p = prepare (0);
    const ProgramLocation chosen { 1, 40 };
    const auto parameter = parameterThatDiffersBetween (startProgram, chosen);
    const auto value = valueOtherThan (parameter, { stored (startProgram)[parameter], stored (chosen)[parameter] });
    {
        way::AnotherThreadHoldsTheEnginesLock held (p);
        instrument.chooseProgram (chosen.bank, chosen.program);
        onWorker ([&] { way::hostSets (p, parameter, value); });
        ASSERT_TRUE (eventually ([&] { return instrument.getEditBuffer()[parameter] == value; })) << "the host's value never reached the instrument";
        ASSERT_TRUE (held.releaseInTime());
    }
    playABlockWithTheLockFree();
    ASSERT_TRUE (runMessagesUntil ([&] { return way::plugInsProgram (p).index() == chosen.index(); }, 5000))
        << "the plug-in never took the instrument's choice: on " << textOf (way::plugInsProgram (p));
    expectAgreement ({ parameter }, "automated " + std::to_string (value) + " after the instrument's choice of " + textOf (chosen));
}

// The user presses Receive on the panel and the host automates a value just after: the
// instrument's dump (0.4 s on a DIN wire) holds its edit buffer from before the value, which lands
// on the instrument after it, whether the value lands before the dump reaches the plug-in or after.
TEST_F (Agreement, AValueThatLandsAfterTheInstrumentToldItsEditBufferHoldsInThePlugIn)
{
    for (const int latencyMs : { 0, 1000 })
    {
        SCOPED_TRACE (std::to_string (latencyMs) + " ms");
        auto& p = prepare (latencyMs);
        instrument.setPacedAtWireRate (true);
        const auto parameter = parameterThatDiffersBetween (startProgram, { 1, 40 });
        const auto value = valueOtherThan (parameter, { stored (startProgram)[parameter] });
        way::panelReceives (p);
        onWorker ([&]
        {
            way::hostSets (p, parameter, value);
            playBlock();
        });
        expectAgreement ({ parameter }, "automated " + std::to_string (value) + " just after Receive, at " + std::to_string (latencyMs) + " ms");
    }
}

// The plug-in chooses a program whose Program Change is held up on its way (behind a host value
// still due, at a latency of 1 s; in an output driver that blocks, as one does while a long
// system-exclusive message goes out at wire speed), and the user chooses another program on the
// instrument meanwhile. The plug-in's choice reaches the instrument after the instrument's own:
// the plug-in keeps its own choice too.
TEST_F (Agreement, WhenTheChoicesCrossOnTheWireThePlugInEndsOnTheProgramTheInstrumentEndsOn)
{
    const struct { const char* name; int latencyMs; bool driverHeldUp; } cases[] {
        { "the panel's choice behind a host value in flight", 1000, false },
        { "the host's Program Change in an output driver that blocks", 0, true },
    };
    const ProgramLocation plugInsChoice { 0, 21 }, instrumentsChoice { 1, 40 };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& p = prepare (c.latencyMs);
        const auto parameter = parameterThatDiffersBetween (startProgram, plugInsChoice);
        if (c.driverHeldUp)
        {
            instrument.setOutputHung (true);
            onWorker ([&]
            {
                playBlock (programChange (plugInsChoice));
                way::playBlocksUntilOneFindsTheLockFree (p, [this] { playBlock(); });
            });
            ASSERT_TRUE (eventually ([&] { return instrument.getWritesBlocked() > 0; })) << "the plug-in's choice never reached the driver";
        }
        else
        {
            onWorker ([&] { way::hostSets (p, parameter, valueOtherThan (parameter, { stored (startProgram)[parameter] })); });
            way::panelChoosesProgram (p, plugInsChoice);
        }
        instrument.chooseProgram (instrumentsChoice.bank, instrumentsChoice.program);
        instrument.setOutputHung (false);
        expectAgreement ({ parameter }, std::string ("the plug-in chose ") + textOf (plugInsChoice) + ", the instrument " + textOf (instrumentsChoice));
    }
}

// The host's Program Change finds the engine's lock taken and waits for it; then the host sets a
// value, meant for the program it chose: from the message thread (its editor, a VST3 controller),
// or one that equals the byte of the program still in use, from any thread. The value is read back
// when the call returns, and holds on the program chosen once that is made.
TEST_F (Agreement, AValueTheHostSetsAfterChoosingAProgramHoldsOnThatProgram)
{
    const struct { const char* name; bool fromAWorker, equalsTheProgramInUse; } cases[] {
        { "a new value, from the message thread", false, false },
        { "the value of the program still in use, from the message thread", false, true },
        { "the value of the program still in use, from a worker of the host's pool", true, true },
    };
    const ProgramLocation chosen { 0, 12 };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& p = prepare (0);
        const auto parameter = parameterThatDiffersBetween (startProgram, chosen);
        const auto inUse = stored (startProgram)[parameter];
        const auto value = c.equalsTheProgramInUse ? inUse : valueOtherThan (parameter, { inUse, stored (chosen)[parameter] });
        {
            way::AnotherThreadHoldsTheEnginesLock held (p);
            onWorker ([&] { playBlock (programChange (chosen)); });
            if (c.fromAWorker)
                onWorker ([&] { way::hostSets (p, parameter, value); }, 1);
            ASSERT_TRUE (held.releaseInTime());
        }
        if (! c.fromAWorker)
            way::hostSets (p, parameter, value);
        EXPECT_EQ (way::hostReadsBack (p, parameter), value) << "rule 4 (agreement): the host's value is not read back when its call returns";

        playABlockWithTheLockFree();
        const auto after = "set " + std::to_string (value) + " after choosing " + textOf (chosen);
        expectAgreement ({ parameter }, after);
        EXPECT_TRUE (way::plugInsProgram (p).index() == chosen.index() && instrument.getEditBuffer()[parameter] == value)
            << "rule 4 (agreement), " << after << ": the value does not hold on that program: " << holdings ({ parameter }).text;
    }
}
