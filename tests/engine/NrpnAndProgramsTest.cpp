#include "tests/engine/InstrumentLinkSupport.h"
#include "model/DSI_Program.h"

using namespace EventCodes;

namespace
{
const NrpnMap nrpns;

class ChangeCounter : public juce::ChangeListener
{
public:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    std::atomic<int> changes { 0 };
};
}

class NrpnAndPrograms : public InstrumentLink
{
protected:
    // Sends a parameter and returns what the instrument received for it. The messages go out on
    // the output thread, late on a busy machine: collect until they stop coming.
    juce::StringArray sendAndCollect (std::function<void()> send)
    {
        juce::Thread::sleep (5);
        const auto before = instrument.getReceived().size();
        send();

        const auto start = juce::Time::getMillisecondCounter();
        auto lastChange = start;
        auto count = before;
        for (;;)
        {
            juce::Thread::sleep (5);
            const auto now = juce::Time::getMillisecondCounter();
            if (const auto size = instrument.getReceived().size(); size != count)
            {
                count = size;
                lastChange = now;
            }
            const auto quietFor = count == before ? 250u : 30u;  // longer for the first message
            if (now - lastChange >= quietFor || now - start >= 5000u)
                return receivedFrom (before);
        }
    }

    juce::StringArray sendParameter (int id, int value)
    {
        return sendAndCollect ([=] { e().takePanelValue (id, value, true); });
    }
};

TEST_F (NrpnAndPrograms, ParametersGoOutAsNrpnWithTheRunningCache)
{
    const int p18 = nrpns.parameterOfNrpn (18), other = nrpns.parameterOfNrpn (19);
    ASSERT_GE (p18, 0);
    ASSERT_GE (other, 0);

    EXPECT_EQ (sendParameter (other, 1).size(), 4);
    EXPECT_EQ (sendParameter (p18, 200), juce::StringArray ({ "cc99=0", "cc98=18", "cc6=1", "cc38=72" }));
    EXPECT_EQ (sendParameter (p18, 201), juce::StringArray ({ "cc38=73" }));
    EXPECT_EQ (sendParameter (p18, 300), juce::StringArray ({ "cc6=2", "cc38=44" }));
    EXPECT_EQ (sendParameter (p18, 300), juce::StringArray());
    EXPECT_EQ (instrument.getEditBuffer()[p18], (juce::uint8) 44);  // the instrument keeps a byte

    // A global parameter selects another NRPN on the instrument: the next value goes out in full.
    EXPECT_EQ (sendAndCollect ([&] { e().sendNrpnToDevice (1027, 1); }), juce::StringArray ({ "cc99=8", "cc98=3", "cc6=0", "cc38=1" }));
    EXPECT_EQ (sendParameter (p18, 45), juce::StringArray ({ "cc99=0", "cc98=18", "cc6=0", "cc38=45" }));
    EXPECT_EQ (instrument.getEditBuffer()[p18], (juce::uint8) 45);
    EXPECT_EQ (instrument.getGlobals()[3], (juce::uint8) 1);
}

// What the instrument is known to hold lasts only while nothing else can change it. After a
// program change (the switch clicked on again), an edit on the instrument, an edit-buffer dump,
// the host's RPN select or its Reset All Controllers, the next value goes out whole and the
// instrument holds what the panel shows.
TEST_F (NrpnAndPrograms, AnNrpnAfterTheInstrumentsValuesMayHaveChangedGoesOutWhole)
{
    const int p = nrpns.parameterOfNrpn (18);
    const int value = (instrument.getProgram (1, 5)[p] ^ 1) & 0x7f;  // not what program U2:6 holds
    const auto passedOnFromTheHost = [this] (std::initializer_list<std::pair<int, int>> controllers)
    {
        juce::MidiBuffer midi;
        for (auto [controller, data] : controllers)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, data), 0);
        e().playBlock (hostBlock (e(), 64), midi, {});
    };
    struct Case { const char* what; std::function<void()> between; int next; };
    const Case cases[] {
        { "a program change", [&] { e().selectProgram (99 + 5, true, false); }, value },
        { "an edit on the instrument", [&] { instrument.turnKnob (p, value ^ 2);
                                             ASSERT_TRUE (eventually ([&] { return ! e().takeIncomingNrpns().isEmpty(); })); }, value },
        { "an edit-buffer dump", [&] { auto record = instrument.getEditBuffer();
                                       record.set (p, (juce::uint8) (value ^ 4));
                                       const auto dump = DSI_Program::toEditBufferDump (record);
                                       e().sendSysex (juce::MemoryBlock (dump.getRawDataPointer(), (size_t) dump.size())); }, value },
        { "an RPN select", [&] { passedOnFromTheHost ({ { 101, 0 }, { 100, 0 } }); }, value ^ 1 },
        { "Reset All Controllers", [&] { passedOnFromTheHost ({ { 121, 0 } }); }, value ^ 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        sendParameter (p, value);
        ASSERT_EQ (instrument.getEditBuffer()[p], value);
        c.between();
        receivedFrom();  // everything so far has arrived
        juce::StringArray whole ({ "cc99=0", "cc98=18", "cc6=0" });
        whole.add ("cc38=" + juce::String (c.next));
        EXPECT_EQ (sendParameter (p, c.next), whole);
        EXPECT_EQ (instrument.getEditBuffer()[p], c.next);
    }
}

// A host value sent with latency reaches the instrument after a panel's sent at once meanwhile;
// the values must still land on their own parameters.
TEST_F (NrpnAndPrograms, BlocksDelayedByLatencyDoNotMisleadTheCache)
{
    const int a = nrpns.parameterOfNrpn (18), b = nrpns.parameterOfNrpn (19);
    juce::Array<int> delays;
    delays.insertMultiple (0, 60, 7);
    e().storeSyncSettings (0, delays);
    e().setParameter (a, 10);
    e().takePanelValue (b, 20, true);
    juce::Thread::sleep (120);
    e().takePanelValue (b, 21, true);
    // A busy machine delivers late: wait for the values, whose mix-up would never end.
    eventually ([&] { const auto edit = instrument.getEditBuffer(); return edit[a] == 10 && edit[b] == 21; });
    EXPECT_EQ (instrument.getEditBuffer()[a], (juce::uint8) 10);
    EXPECT_EQ (instrument.getEditBuffer()[b], (juce::uint8) 21);
}

TEST_F (NrpnAndPrograms, HostAutomationWritesTheEditBufferAndTellsTheInstrument)
{
    const int p = nrpns.parameterOfNrpn (18);
    e().setParameter (p, 77);
    e().setParameter (1026, 64);
    e().setParameter (1029, 1);
    ASSERT_TRUE (eventually ([&] { return instrument.getEditBuffer()[p] == 77; }));
    EXPECT_EQ (editBuffer()[p], 77);
    EXPECT_EQ (e().slider2Value, 64);
    EXPECT_EQ (e().latch2Value, 1);
    EXPECT_EQ (codes(), juce::Array<EventCode> (parameter (p, 77), EVENT_SLIDERS, EVENT_SLIDER_LATCH_2));
    ASSERT_TRUE (eventually ([&] { return receivedFrom().contains ("cc15=64"); }));
}

TEST_F (NrpnAndPrograms, IncomingNrpnsAreAssembledIntoPairsForTheProcessor)
{
    ChangeCounter processor;
    e().addChangeListener (&processor);
    const int p18 = nrpns.parameterOfNrpn (18);

    instrumentSends ({ 0xb0, 38, 5 });  // no number yet: nothing
    instrumentSends ({ 0xb0, 99, 0 });
    instrumentSends ({ 0xb0, 98, 18 });
    instrumentSends ({ 0xb0, 6, 0 });
    instrumentSends ({ 0xb0, 38, 100 });
    instrumentSends ({ 0xb0, 38, 101 });  // a run of values: one pair each
    instrumentSends ({ 0xb0, 6, 40 });    // 40 * 128 + 0 = 5120: does not fit a pair
    instrumentSends ({ 0xb0, 38, 0 });
    instrumentSends ({ 0xb0, 99, 9 });    // NRPN 9 * 128: a global, no parameter
    instrumentSends ({ 0xb0, 98, 0 });
    instrumentSends ({ 0xb0, 6, 0 });
    instrumentSends ({ 0xb0, 38, 1 });
    instrumentSends ({ 0xb0, 99, 0 });
    instrumentSends ({ 0xb0, 98, 18 });
    instrumentSends ({ 0xb0, 38, 3 });

    juce::Array<int> pairs;
    ASSERT_TRUE (eventually ([&] { pairs.addArray (e().takeIncomingNrpns()); return pairs.size() >= 3; }));
    juce::Thread::sleep (50);
    pairs.addArray (e().takeIncomingNrpns());
    EXPECT_EQ (pairs, juce::Array<int> (p18 * 4095 + 100, p18 * 4095 + 101, p18 * 4095 + 3));
    EXPECT_EQ (IncomingNrpn::parameterOf (pairs[0]), p18);
    EXPECT_EQ (IncomingNrpn::valueOf (pairs[0]), 100);
    e().dispatchPendingMessages();
    EXPECT_GT (processor.changes, 0);
    e().removeChangeListener (&processor);
}

TEST_F (NrpnAndPrograms, SelectingAProgramLoadsItAndTellsTheInstrumentButNotTheHost)
{
    e().selectProgram (105, true, true);
    EXPECT_EQ (e().getProgramLocation().bank, 1);
    EXPECT_EQ (e().getProgramLocation().program, 6);
    EXPECT_EQ (editBuffer(), bankProgram (1, 6));
    EXPECT_EQ (codes(), juce::Array<EventCode> (EVENT_PROGRAM));
    ASSERT_TRUE (instrument.waitForReceived (2, 2000));
    EXPECT_EQ (receivedFrom(), juce::StringArray ({ "cc32=1", "pc6" }));
    EXPECT_EQ (instrument.getCurrentProgram(), 6);
    const EngineLock::ScopedLockType sl (e().hostQueueLock);
    EXPECT_TRUE (e().toHostQueue.isEmpty());

    e().selectProgram (792, true, true);  // beyond the banks: nothing
    EXPECT_EQ (e().getProgramLocation().index(), 105);
}

TEST_F (NrpnAndPrograms, TheInstrumentsProgramSelectionIsFollowedWithinTheBankSet)
{
    e().setProgramLocation (-1, 1, 7);
    instrumentSends ({ 0xc0, 7 });     // already there: nothing
    instrumentSends ({ 0xb0, 32, 9 }); // no such bank
    instrumentSends ({ 0xc0, 120 });   // no such slot
    instrumentSends ({ 0xc0, 8 });
    ASSERT_TRUE (panel->waitFor (EVENT_PROGRAM));
    EXPECT_EQ (e().getProgramLocation().index(), 99 + 8);
    EXPECT_EQ (editBuffer(), bankProgram (1, 8));

    instrumentSends ({ 0xb0, 32, 2 });
    ASSERT_TRUE (eventually ([&] { return e().getProgramLocation().index() == 2 * 99 + 8; }));
    juce::Thread::sleep (20);
    EXPECT_EQ (codes(), juce::Array<EventCode> (EVENT_PROGRAM, EVENT_PROGRAM));
}

TEST_F (NrpnAndPrograms, NotesControllersAndPitchBendFromTheInstrumentBecomeEventCodes)
{
    instrumentSends ({ 0x92, 60, 100 });
    instrumentSends ({ 0x92, 60, 0 });
    instrumentSends ({ 0xb0, 1, 64 });
    instrumentSends ({ 0xb0, 7, 64 });  // other controllers are not shown
    instrumentSends ({ 0xe2, 0, 64 });
    ASSERT_TRUE (panel->waitFor (pitchBend (3, 0x2000)));
    EXPECT_EQ (codes(), juce::Array<EventCode> (noteOn (3, 60, 100), noteOff (3, 60), controller (1, 1, 64), (EventCode) 0x0E302000));
}

TEST_F (NrpnAndPrograms, WithTheThruOnInstrumentMessagesGoToTheHostAndSelectionsAreStillFollowed)
{
    e().thruInToHost = true;
    e().setProgramLocation (-1, 1, 4);
    instrumentSends ({ 0x90, 60, 100 });
    instrumentSends ({ 0xb0, 99, 0 });
    instrumentSends ({ 0xb0, 98, 18 });
    instrumentSends ({ 0xb0, 6, 0 });
    instrumentSends ({ 0xb0, 38, 9 });
    instrumentSends ({ 0xb0, 32, 2 });
    ASSERT_TRUE (panel->waitFor (EVENT_PROGRAM));
    EXPECT_EQ (e().getProgramLocation().index(), 2 * 99 + 4);
    // The knob's value belonged to the program the selection replaced: the plug-in holds the new
    // program's byte, as the instrument does.
    const int p = nrpns.parameterOfNrpn (18);
    EXPECT_EQ (editBuffer()[p], bankProgram (2, 4)[p]);

    juce::StringArray toHost;
    {
        const EngineLock::ScopedLockType sl (e().hostQueueLock);
        for (const auto event : e().toHostQueue)
            toHost.add (describe (event.getMessage()));
    }
    EXPECT_EQ (toHost, juce::StringArray ({ "on60", "cc32=2" }));
    EXPECT_EQ (codes(), juce::Array<EventCode> (parameter (p, 9), EVENT_PROGRAM));
}

TEST_F (NrpnAndPrograms, WithTheThruOnADumpInPiecesStillArrivesWhole)
{
    e().thruInToHost = true;
    instrument.setReplyPieceSize (100);
    e().sendDumpRequest (MidiCntrState::DUMP_REQUEST_EDIT_BUFFER, 0, 0);
    ASSERT_TRUE (panel->waitFor (EVENT_PROGRAM));
    EXPECT_EQ (editBuffer(), instrument.getEditBuffer());
    const EngineLock::ScopedLockType sl (e().hostQueueLock);
    EXPECT_TRUE (e().toHostQueue.isEmpty());
}
