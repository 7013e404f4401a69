/*
 * Checks how engine events are packed into 32-bit codes and how they travel from the posting calls
 * to a panel. While an EventRecorder is registered, posted codes wait in a bounded queue until
 * takeEvents empties it in order; without one they are dropped. Parameter broadcasts take another
 * path and call the registered cable listeners directly.
 */
#include "tests/common/EngineFixture.h"

using namespace EventCodes;

TEST (EventCodeTest, CodesCarryKindAndPayload)
{
    // The low 20 bits are the payload and the bits above them the kind, with the channel in the
    // kind's last four bits. Note 60 at velocity 100 gives 60 * 128 + 100 = 0x1E64; channel 16
    // wraps to 0, so its controller kind is 0xC0.
    const std::pair<EventCode, std::uint32_t> cases[] = {
        { noteOn (1, 60, 100), 0x09101E64u },
        { controller (16, 1, 64), 0x0C0000C0u },
        { pitchBend (1, 64 * 128), 0x0E102000u },
        { pitchBend (3, 64 * 128), 0x0E302000u },
        { parameter (117, 5), 0x10007505u },
        { transferProgress (2, 98), 0x17000262u },
        { noteOff (2, 61), 0x0820003Du },
        { command (726 + 3), 0x210002D9u },
    };
    for (auto [code, expected] : cases)
        EXPECT_EQ ((std::uint32_t) code, expected);
    EXPECT_EQ (kindOf (controller (16, 1, 64)), 0xC0);
    EXPECT_EQ (payloadOf (transferProgress (2, 98)), 0x262);
}

namespace
{
class CommandRecorder : public stateListener
{
public:
    void stateCommand (int) override {}
};

// Recorders can share one list, which shows the order of calls between them. The list is held by
// reference and must outlive them.
class CableRecorder : public CableListener
{
public:
    CableRecorder (juce::StringArray& l, juce::String n) : log (l), name (std::move (n)) {}
    void cableValueChanged (int id, int value, bool endGesture, bool sendNrpn, bool postEvent) override
    {
        log.add (name + " " + juce::String (id) + "=" + juce::String (value) + (endGesture ? " end" : "")
                 + (sendNrpn ? " nrpn" : "") + (postEvent ? " event" : ""));
    }
    juce::StringArray& log;
    juce::String name;
};
}

using EventQueue = EngineFixture;

TEST_F (EventQueue, CodesPostedBeforeADrainAreAllTakenInOrder)
{
    auto& e = startEngine();
    // Without a registered recorder the codes posted below would be dropped.
    EventRecorder panel (e);
    e.postEvent (EVENT_PROGRAM);
    e.postNoteOnEvent (1, 60, 100);
    e.postKeyCommand (726, 3);
    EXPECT_EQ (e.takeEvents(), juce::Array<EventCode> ({ EVENT_PROGRAM, noteOn (1, 60, 100), (EventCode) 0x210002D9 }));
    EXPECT_TRUE (e.takeEvents().isEmpty());
}

TEST_F (EventQueue, OutOfRangeInputPostsNothing)
{
    auto& e = startEngine();
    EventRecorder panel (e);
    CommandRecorder keys;
    e.addStateListener (&keys);
    // Each call is just outside one limit: channels run from 1 to 16, notes and data values end at
    // 127, and bends end at 0x3FFF. The key commands are refused for their number or the digit
    // added to it, while 623 with 0 passes further down.
    e.postKeyCommand (726, 10);
    e.postKeyCommand (700, 1);
    e.postNoteOnEvent (1, 128, 1);
    e.postNoteOnEvent (1, 60, 128);
    e.postNoteOffEvent (0, 60);
    e.postControllerEvent (17, 1, 1);
    e.postControllerEvent (1, 128, 1);
    e.postPitchBendEvent (1, 0x4000);
    EXPECT_TRUE (e.takeEvents().isEmpty());

    e.postKeyCommand (623, 0);
    EXPECT_EQ (e.takeEvents(), juce::Array<EventCode> ({ (EventCode) 0x2100026F }));
    e.removeStateListener (&keys);
}

// A panel that falls behind loses codes instead of holding up the poster, and is told so once.
TEST_F (EventQueue, AFullQueueLosesCodesWithoutWaitingAndSaysSoOnce)
{
    auto& e = startEngine();
    EventRecorder panel (e);
    constexpr int capacity = (int) EngineEventQueue::capacity;
    // Nothing drains the queue in this loop, so a post that waited for room would never return.
    // The codes count upwards, which shows below that the last ten were lost and the oldest kept.
    for (int i = 0; i < capacity + 10; ++i)
        e.postEvent (parameter (i % 1000, i & 0xFF));
    EXPECT_TRUE (e.wereEventsLost());
    // Asking clears the flag, so one overflow is reported once.
    EXPECT_FALSE (e.wereEventsLost());

    const auto taken = e.takeEvents();
    ASSERT_EQ (taken.size(), capacity);
    EXPECT_EQ (taken.getFirst(), parameter (0, 0));
    EXPECT_EQ (taken.getLast(), parameter ((capacity - 1) % 1000, (capacity - 1) & 0xFF));

    e.postEvent (EVENT_PROGRAM);
    EXPECT_EQ (e.takeEvents(), juce::Array<EventCode> ({ EVENT_PROGRAM }));
    EXPECT_FALSE (e.wereEventsLost());
}

TEST_F (EventQueue, ParameterBroadcastReachesCableListenersLastRegisteredFirst)
{
    auto& e = startEngine();
    juce::StringArray log;
    CableRecorder processor (log, "a"), other (log, "b");
    e.addCableListener (&processor);
    e.addCableListener (&other);
    e.broadcastParameterChange (1025, 64);
    EXPECT_EQ (log, juce::StringArray ({ "b 1025=64 nrpn event", "a 1025=64 nrpn event" }));

    // The engine outlives these local recorders, so each must be removed before it is destroyed.
    e.removeCableListener (&other);
    e.broadcastParameterChange (1024, 105);
    EXPECT_EQ (log[2], "a 1024=105 nrpn event");
    e.removeCableListener (&processor);
}

TEST_F (EventQueue, NothingPilesUpWhileNoPanelIsRegistered)
{
    auto& e = startEngine();
    for (int i = 0; i < 1000; ++i)
        e.postEvent (EVENT_PROGRAM);
    {
        EventRecorder panel (e);
        EXPECT_TRUE (e.takeEvents().isEmpty());
        // This code is left untaken when the scope ends and must not reach the next recorder.
        e.postEvent (EVENT_ONLINE);
    }
    EventRecorder later (e);
    EXPECT_TRUE (e.takeEvents().isEmpty());
}

TEST_F (EventQueue, PostingFromManyThreadsLosesNothing)
{
    auto& e = startEngine();
    EventRecorder panel (e);
    constexpr int perThread = 2000;
    std::vector<std::thread> threads;
    // t is captured by value because the loop goes on changing it while the threads run.
    for (int t = 0; t < 3; ++t)
        threads.emplace_back ([&e, t] { for (int i = 0; i < perThread; ++i) e.postNoteOnEvent (t + 1, i % 128, 1); });

    int taken = 0;
    // Draining runs alongside the posting to keep room in the queue, and ends once all 3 * 2000 =
    // 6000 codes have arrived.
    while (taken < 3 * perThread)
        taken += e.takeEvents().size();
    for (auto& t : threads)
        t.join();
    EXPECT_EQ (taken, 3 * perThread);
}
