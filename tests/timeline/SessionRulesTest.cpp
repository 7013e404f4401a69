#include "tests/timeline/Session.h"
#include <gtest/gtest.h>

// Sessions of the random test's actions that found a fault of the plug-in, kept as fixed,
// minimal scripts of the case, each named after the rule it broke.

namespace randomSession
{
// Plays the script in a session opened as set up, the host's own playing the same at every run;
// the failures, with the steps, or nothing.
std::string playScript (const SessionSetup& setup, const std::function<void (Session&)>& script)
{
    WorkerPair workers;
    Session session (1, workers, true);
    session.open (setup);
    session.atStep (0);
    script (session);
    session.settleAndCheck();
    session.atStep (1);
    return session.finish();
}

int automated (Session& s, int i) { return s.parameterOfNrpn (Session::automatedNrpns[i]); }

// A change of the instrument's and one of the panel's to the same thing, which may cross on the
// wire.
struct CrossingChange
{
    const char* what;
    std::function<void (Session&)> instrumentsChange, panelsChange;
};

const std::vector<CrossingChange>& crossingChanges()
{
    static const std::vector<CrossingChange> changes {
        { "a choice", [] (Session& s) { s.instrumentChooses ({ 0, 5 }); }, [] (Session& s) { s.panelProgramChoice ({ 3, 51 }); } },
        { "a knob", [] (Session& s) { s.instrumentTurnsKnob (automated (s, 1), 9); }, [] (Session& s) { s.panelEdit (automated (s, 1), 99); } },
    };
    return changes;
}

// A location of another program than the plug-in's, whose value of the parameter differs from
// the one in use.
Location otherProgram (Session& s, int parameter)
{
    for (int program = 1; program < SimulatedInstrument::programsPerBank; ++program)
        if (const Location at { 2, program }; s.storedValue (at, parameter) != s.readBack (parameter))
            return at;
    return { 3, 1 };
}
}

using namespace randomSession;

TEST (SessionTiming, ALongOfflineRenderWithAutomationAndControllersLeavesNoDelay)
{
    EXPECT_EQ ("", playScript ({ 20, false, false }, [] (Session& s)
    {
        s.playBlocks (2, 0.0);
        s.render (400, true);
        s.playBlocks (20, 0.3);
    }));
}

TEST (SessionTiming, WhatWaitedForTheEnginesLockIsNeverDueMoreThanASecondAheadOfTheHostsCalls)
{
    EXPECT_EQ ("", playScript ({}, [] (Session& s) { s.playThroughALongWait (1500, { 1, 40 }); }));
}

TEST (SessionTiming, AfterARateChangeToALowerLatencyIntervalsShrinkByNoMoreThanTheGlideAllows)
{
    EXPECT_EQ ("", playScript ({ 1000, false, false }, [] (Session& s)
    {
        juce::Array<int> delays;
        delays.insertMultiple (0, 1000, 7);
        delays.set (1, 20);  // 48 kHz
        s.setLatency (delays);
        s.playBlocks (8, 0.0);
        s.changeSampleRate();
        s.playBlocks (40, 0.0);
    }));
}

TEST (SessionTiming, AValueSetOnceTheHostSaysItRendersIsDueAsHandedOverBeforeTheRendersFirstBlock)
{
    EXPECT_EQ ("", playScript ({ 20, false, false }, [] (Session& s)
    {
        s.playBlocks (4, 0.0);
        s.render (0, false);
        s.hostValue (Caller::worker, automated (s, 0), s.unusedValue (automated (s, 0), false));
        s.render (1, true);
        s.playBlocks (2, 0.0);
    }));
}

TEST (SessionTiming, ABypassedBlockOfAnOfflineRenderTakesNoTime)
{
    EXPECT_EQ ("", playScript ({ 20, false, false }, [] (Session& s)
    {
        s.playBlocks (4, 0.0);
        s.render (0, false);
        s.setBypass (true, 1);
        s.hostValue (Caller::worker, automated (s, 1), s.unusedValue (automated (s, 1), false));
        s.playBlocks (1, 0.0);
        s.setBypass (false, 0);
        s.render (1, true);
    }));
}

TEST (SessionAtRest, ARenderThatStartsBypassedStopsTheClockWithoutASongPosition)
{
    EXPECT_EQ ("", playScript ({ 20, true, false }, [] (Session& s)
    {
        s.playBlocks (16, 0.0);
        s.render (0, false);
        s.setBypass (true, 2);
        s.setBypass (false, 0);
        s.render (1, true);
    }));
}

TEST (SessionAtRest, UntickingTheClockOptionWhileTheClockRunsStopsIt)
{
    EXPECT_EQ ("", playScript ({ 0, true, false }, [] (Session& s)
    {
        s.playBlocks (16, 0.0);
        s.setClock (false);
        s.playBlocks (2, 0.0);
        s.stopAudio (true);
    }));
}

TEST (SessionAtRest, UntickingThruHostToOutLeavesTheInstrumentAtRest)
{
    EXPECT_EQ ("", playScript ({ 0, true, false }, [] (Session& s)
    {
        s.playBlocks (12, 0.0);
        s.setThruHostToOut (false);
        s.playBlocks (2, 0.0);
    }));
}

TEST (SessionAtRest, ChangingTheOutputStopsTheClockOfTheInstrumentLeft)
{
    EXPECT_EQ ("", playScript ({ 20, true, false }, [] (Session& s)
    {
        s.playBlocks (16, 0.0);
        s.choosePort (instrumentB);
        s.playBlocks (2, 0.0);
    }));
}

TEST (SessionAtRest, AnOfflineRenderStopsTheInstrumentsClock)
{
    EXPECT_EQ ("", playScript ({ 20, true, false }, [] (Session& s)
    {
        s.playBlocks (16, 0.0);
        s.render (4, false);
    }));
}

TEST (SessionAtRest, ClosingThePlugInStopsTheInstrumentsClock)
{
    EXPECT_EQ ("", playScript ({ 20, true, false }, [] (Session& s) { s.playBlocks (16, 0.0); }));
}

TEST (SessionAgreement, AValueThatLandsAfterTheInstrumentsChoiceHoldsInThePlugIn)
{
    EXPECT_EQ ("", playScript ({}, [] (Session& s)
    {
        s.holdLock (300);
        s.instrumentChooses ({ 1, 40 });
        s.hostValue (Caller::worker, automated (s, 0), 3);
        s.playBlocks (4, 0.0);
        s.letGoOfLock();
    }));
}

TEST (SessionAgreement, AValueSetJustAfterAReceiveHoldsInThePlugIn)
{
    EXPECT_EQ ("", playScript ({ 0, false, true }, [] (Session& s)
    {
        s.panelReceiveEditBuffer();
        s.hostValue (Caller::worker, automated (s, 0), 4);
        s.playBlocks (4, 0.0);
    }));
}

TEST (SessionAgreement, ThePanelsAndTheInstrumentsChoicesCrossingOnTheWireEndOnOneProgram)
{
    EXPECT_EQ ("", playScript ({ 1000, false, false }, [] (Session& s)
    {
        s.hostValue (Caller::worker, automated (s, 0), 5);
        s.panelProgramChoice ({ 1, 40 });
        s.playBlocks (2, 0.0);
        s.instrumentChooses ({ 0, 21 });
        s.playBlocks (4, 0.0);
    }));
}

TEST (SessionAgreement, TheInstrumentReloadingTheProgramInUseIsFollowedWhateverTheThruOption)
{
    for (const bool thruInToHost : { false, true })
    {
        SCOPED_TRACE (thruInToHost ? "THRU: MIDI In Port -> Host ticked" : "unticked");
        EXPECT_EQ ("", playScript ({}, [&] (Session& s)
        {
            s.setThruInToHost (thruInToHost);
            s.instrumentChooses ({ 0, 17 });
            s.settleAndCheck();
            const auto parameter = automated (s, 2);
            s.instrumentTurnsKnob (parameter, s.unusedValue (parameter, false));
            s.instrumentChooses ({ 0, 17 });
        }));
    }
}

TEST (SessionAgreement, AnInstrumentsDumpThatWaitedBehindItsOwnRepliesTellsOfTheInstrumentBeforeThePanelsChoiceLanded)
{
    EXPECT_EQ ("", playScript ({ 0, false, true }, [] (Session& s)
    {
        s.instrumentDumpsItsEditBuffer();
        s.instrumentDumpsItsEditBuffer();
        s.panelProgramChoice ({ 3, 30 });
    }));
}

TEST (SessionAgreement, AHostChoiceHeldUpInTheOutputsDriverAndTheInstrumentsChoiceEndOnOneProgram)
{
    EXPECT_EQ ("", playScript ({}, [] (Session& s)
    {
        s.setOutputHung (true);
        s.hostProgramChange ({ 1, 40 });
        s.playBlocks (2, 0.0);
        s.instrumentChooses ({ 0, 12 });
        s.playBlocks (2, 0.0);
        s.setOutputHung (false);
    }));
}

TEST (SessionAgreement, AValueTheMessageThreadSetsAfterAWaitingProgramChangeHoldsOnIt)
{
    EXPECT_EQ ("", playScript ({}, [] (Session& s)
    {
        s.holdLock (300);
        s.hostProgramChange ({ 1, 40 });
        s.hostValue (Caller::messageThread, automated (s, 0), 64);
        s.playBlocks (2, 0.0);
    }));
}

TEST (SessionAgreement, AValueEqualToTheOneInUseSetAfterAWaitingProgramChangeHoldsOnIt)
{
    EXPECT_EQ ("", playScript ({}, [] (Session& s)
    {
        const auto parameter = automated (s, 0);
        const auto to = otherProgram (s, parameter);
        s.holdLock (300);
        s.hostProgramChange (to);
        s.hostValue (Caller::worker, parameter, s.readBack (parameter));
        s.playBlocks (2, 0.0);
        s.letGoOfLock();
    }));
}

TEST (SessionAgreement, AnEditOfThePanelsDuringABypassHoldsAfterIt)
{
    EXPECT_EQ ("", playScript ({ 250, false, false }, [] (Session& s)
    {
        s.holdLock (200);
        s.hostProgramChange ({ 1, 40 });
        s.setBypass (true, 1);
        s.panelEdit (automated (s, 1), 100);
        s.letGoOfLock();
        s.playBlocks (3, 0.0);
        s.setBypass (false, 3);
    }));
}

TEST (SessionAgreement, AnEditBufferDumpAndTheInstrumentsChoiceCrossingOnTheWireEndOnOneEditBuffer)
{
    EXPECT_EQ ("", playScript ({ 250, false, false }, [] (Session& s)
    {
        s.hostValue (Caller::worker, automated (s, 0), 6);
        s.panelDump();
        s.instrumentChooses ({ 6, 60 });
        s.playBlocks (4, 0.0);
    }));
}

TEST (SessionAgreement, AProgramChangeTheHostMadeBeforeItStoppedItsAudioIsMade)
{
    EXPECT_EQ ("", playScript ({}, [] (Session& s)
    {
        s.holdLock (200);
        s.hostProgramChange ({ 1, 40 });
        s.stopAudio (true);
        s.letGoOfLock();
    }));
}

// The panel's dumps are counted at each instrument: the first one the second instrument gets is
// judged by its own place, not by that of the first instrument's first dump.
TEST (SessionOrder, ADumpToTheSecondInstrumentComesAfterTheValuesSetBeforeIt)
{
    EXPECT_EQ ("", playScript ({ 20, false, false }, [] (Session& s)
    {
        s.playBlocks (4, 0.0);
        s.panelDump();
        s.choosePort (instrumentB);
        s.playBlocks (2, 0.0);
        s.hostValue (Caller::worker, automated (s, 1), s.unusedValue (automated (s, 1), false));
        s.panelDump();
        s.playBlocks (8, 0.0);
    }));
}

// An edit sent on a channel the instrument does not listen to, still in a slow driver when the
// instrument chooses a program: the plug-in, which cannot know, counts it as landing after the
// choice and keeps it; the instrument has the program it chose.
TEST (SessionAgreement, AnEditOnAnotherChannelThatLandsAfterTheInstrumentsChoiceIsThePlugInsAlone)
{
    EXPECT_EQ ("", playScript ({ 0, false, false }, [] (Session& s)
    {
        s.playBlocks (4, 0.0);
        s.stopAudio (true);
        s.setChannel (2);
        s.setOutputSlow (2);
        s.hostValue (Caller::messageThread, automated (s, 0), s.unusedValue (automated (s, 0), false));
        s.setOutputHung (true);
        s.instrumentChooses (otherProgram (s, automated (s, 0)));
        s.setChannel (1);
        s.setOutputHung (false);
    }));
}

// A slow output's driver still writes the host's values when the host bypasses: the clock's Stop
// follows them, as late as their writes take, and the instrument is at rest once it has arrived.
TEST (SessionAtRest, ABypassBehindASlowOutputsBacklogStopsTheClockOnceTheBacklogHasLeft)
{
    EXPECT_EQ ("", playScript ({ 150, true, false }, [] (Session& s)
    {
        s.playBlocks (4, 0.0);
        s.changeBlockSize (64);
        s.setOutputSlow (6);
        for (int i = 0; i < 120; ++i)
        {
            const auto parameter = automated (s, i % 3);
            s.hostValue (Caller::worker, parameter, s.unusedValue (parameter, false));
        }
        s.setBypass (true, 2);
        s.afterStep();
    }));
}

// A value the host sets before a block whose Program Change chooses another program is loaded
// over by it, in the plug-in as on the instrument: the program was chosen after the value.
TEST (SessionAgreement, AValueSetBeforeABlockThatChoosesAProgramGivesWayToTheProgram)
{
    EXPECT_EQ ("", playScript ({ 0, false, false }, [] (Session& s)
    {
        s.playBlocks (4, 0.0);
        const auto parameter = automated (s, 0);
        const auto to = otherProgram (s, parameter);
        s.hostProgramChange (to, std::pair { parameter, s.unusedValue (parameter, false) });
        s.playBlocks (4, 0.0);
    }));
}

// A value equal to the one in use does nothing. Where the instrument's edit buffer, out of step
// with the plug-in's after a choice from the host's program list, is on its way as the answer to
// Receive, the plug-in takes it over the value: the value holds only where the instrument holds it.
TEST (SessionAgreement, AValueEqualToTheOneInUseGivesWayToTheInstrumentsEditBufferOnItsWay)
{
    for (const bool instrumentHoldsIt : { false, true })
    {
        SCOPED_TRACE (instrumentHoldsIt ? "the instrument holds it" : "the instrument holds another");
        EXPECT_EQ ("", playScript ({ 250, false, true }, [&] (Session& s)
        {
            const auto parameter = automated (s, 1);
            const auto heldByBoth = s.readBack (parameter);
            for (int index = 0; ! instrumentHoldsIt && index < 99 && s.readBack (parameter) == heldByBoth; ++index)
                s.chooseHostProgram (index);
            s.settleAndCheck();
            s.panelReceiveEditBuffer();
            s.hostValue (Caller::worker, parameter, s.readBack (parameter));
        }));
    }
}

// The instrument's change waits in its output behind its own dump (0.4 s at wire speed), while
// the panel's change lands on it: made before the panel's landed or after, the plug-in cannot
// tell, and either way both end on one program and one edit buffer.
TEST (SessionAgreement, AChangeOfTheInstrumentsQueuedBehindItsDumpAndThePanelsChangeEndAsOne)
{
    for (const auto& c : crossingChanges())
        for (const bool instrumentsFirst : { true, false })
        {
            SCOPED_TRACE (std::string (c.what) + (instrumentsFirst ? ", made before the panel's" : ", made after the panel's"));
            EXPECT_EQ ("", playScript ({ 0, false, true }, [&] (Session& s)
            {
                s.instrumentDumpsItsEditBuffer();
                (instrumentsFirst ? c.instrumentsChange : c.panelsChange) (s);
                (instrumentsFirst ? c.panelsChange : c.instrumentsChange) (s);
            }));
        }
}

// The instrument's choice or knob waits in its output behind its own notes (a few milliseconds at
// wire speed), or takes its own wire time alone, while the panel's change lands on it: made
// before the panel's landed or after, the plug-in cannot tell, and either way both end as one.
TEST (SessionAgreement, AChangeOfTheInstrumentsQueuedBehindItsOwnNotesAndThePanelsChangeEndAsOne)
{
    for (const auto& c : crossingChanges())
        for (const int notes : { 0, 3 })
        {
            SCOPED_TRACE (std::string (c.what) + " behind " + std::to_string (notes) + " notes");
            EXPECT_EQ ("", playScript ({ 0, false, true }, [&] (Session& s)
            {
                for (int key = 60; key < 60 + notes; ++key)
                    s.instrumentPlays (key);
                c.instrumentsChange (s);
                c.panelsChange (s);
            }));
        }
}

// Edits sent to the second instrument on a channel no instrument listens to, still on their way
// when the output moves to the first: they go there, which cannot take them either, and the
// plug-in holds them over a choice of the first instrument's they land after.
TEST (SessionAgreement, AnEditOnAnotherChannelInFlightWhenTheOutputMovesIsThePlugInsAloneThere)
{
    EXPECT_EQ ("", playScript ({ 250, false, false }, [] (Session& s)
    {
        s.choosePort (instrumentB);
        s.setChannel (2);
        s.hostValue (Caller::worker, automated (s, 0), 50);
        s.setChannel (1);
        s.choosePort (instrumentA);
        s.instrumentChooses (s.instrumentLocation());
        s.playBlocks (4, 0.0);
    }));
}

// The plug-in's Bank Select and Program Change leave one after the other through a slow driver,
// and the instrument chooses a program of another bank once the Bank Select has landed: its own
// Bank Select comes between them.
TEST (SessionAgreement, TheInstrumentsChoiceBetweenThePlugInsBankSelectAndProgramChangeEndsOnOneProgram)
{
    EXPECT_EQ ("", playScript ({}, [] (Session& s)
    {
        s.setOutputSlow (50);
        s.panelProgramChoice ({ 3, 48 });
        const auto until = juce::Time::getMillisecondCounterHiRes() + 5000.0;
        while (s.instrumentLocation().bank != 3 && juce::Time::getMillisecondCounterHiRes() < until)
            juce::Thread::sleep (1);
        ASSERT_EQ (s.instrumentLocation().bank, 3) << "the plug-in's Bank Select never landed";
        s.instrumentChooses ({ 2, 0 });
        s.setOutputSlow (0);
    }));
}

// The instrument's choice waits behind its dump while the panel's lands; by the time the plug-in
// takes it and sends its own choice again, the output has moved: the copy arrives at the second
// instrument after a value taken later, which the order rule does not count against it.
TEST (SessionOrder, AChoiceSentAgainAfterTheOutputMovedIsACopyWithoutAPlaceInTheOrder)
{
    EXPECT_EQ ("", playScript ({ 0, false, true }, [] (Session& s)
    {
        s.instrumentDumpsItsEditBuffer();
        s.panelProgramChoice ({ 3, 7 });
        s.instrumentChooses ({ 0, 49 });
        s.choosePort (instrumentB);
        s.hostValue (Caller::worker, automated (s, 0), 106);
        s.playBlocks (2, 0.0);
    }));
}

// The host's choice goes out on a channel the instrument does not listen to; the channel is set
// right, and the instrument's choice, waiting behind its dump, crosses the host's: the plug-in
// sends its choice again, now on the instrument's channel. That copy is the first program change
// of its number to arrive, after a panel edit taken later, and has no place in the order.
TEST (SessionOrder, AChoiceSentAgainOnTheInstrumentsChannelIsACopyWhoseOriginalWentUnheard)
{
    EXPECT_EQ ("", playScript ({ 150, false, true }, [] (Session& s)
    {
        s.setChannel (2);
        s.instrumentDumpsItsEditBuffer();
        s.hostProgramChange ({ 7, 51 });
        s.setChannel (1);
        s.instrumentChooses ({ 2, 35 });
        s.panelEdit (automated (s, 2), 13);
        s.playBlocks (4, 0.0);
    }));
}
