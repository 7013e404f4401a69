/*
 * Checks the MIDI traffic between host and engine, one audio block at a time. Messages for the
 * host collect in toHostQueue, stamped in milliseconds and guarded by hostQueueLock, until
 * playBlock empties the queue into the block's buffer. The host's own messages in that buffer go
 * the other way: they are filtered, interpreted, sent on to the instrument and posted as event
 * codes.
 */
#include "tests/engine/InstrumentLinkSupport.h"

using namespace EventCodes;

class HostMidi : public InstrumentLink
{
protected:
    // Adds to the queue directly, past the engine's own queueing calls. Those drop old entries, so
    // a made-up stamp such as 1000 would not be a dependable input for them.
    void queueAt (int stamp, const juce::MidiMessage& m)
    {
        const EngineLock::ScopedLockType sl (e().hostQueueLock);
        e().toHostQueue.addEvent (m, stamp);
    }

    // The positions at which one block delivers the queue.
    juce::Array<int> deliver (int numSamples, juce::MidiBuffer midi = {})
    {
        // playBlock replaces the contents of midi, so what is read afterwards is the engine's
        // output and not what the host sent.
        e().playBlock (hostBlock (e(), numSamples), midi, {});
        juce::Array<int> positions;
        for (const auto event : midi)
            positions.add (event.samplePosition);
        return positions;
    }
};

TEST_F (HostMidi, QueuedMessagesAreSpreadOverTheBlockByTheirStamps)
{
    const auto note = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);
    // A message lands at its distance from the first stamp, times the block's samples, divided by
    // the whole span counted inclusively. For 1000 and 1010 in 512 samples that is 10 * 512 / 11 =
    // 465, rounded down. Counting inclusively keeps the last message inside the block.
    const std::tuple<std::vector<int>, int, juce::Array<int>> cases[] = {
        { { 1000, 1010 }, 512, { 0, 465 } },
        { { 1000 }, 512, { 0 } },
        { { 1000, 1000, 1001 }, 64, { 0, 0, 32 } },
        { { 1000, 1001 }, 1, { 0, 0 } },
    };
    for (const auto& [stamps, samples, positions] : cases)
    {
        for (auto stamp : stamps)
            queueAt (stamp, note);
        EXPECT_EQ (deliver (samples), positions);
        const EngineLock::ScopedLockType sl (e().hostQueueLock);
        EXPECT_TRUE (e().toHostQueue.isEmpty());
    }

    queueAt (1000, note);  // no samples: the message waits for the next block
    EXPECT_EQ (deliver (0), juce::Array<int>());
    // This array holds the single position 0, unlike the empty one above.
    EXPECT_EQ (deliver (32), juce::Array<int> (0));
}

TEST_F (HostMidi, HostMessagesAreFilteredToTheInstrumentAndInterpreted)
{
    // Starts on slot 4 so that program change 5 is a real change of selection.
    e().setProgramLocation (-1, 0, 4);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 90), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 99, 1), 1);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 32, 12), 2);  // no such bank
    midi.addEvent (juce::MidiMessage::programChange (1, 5), 3);
    midi.addEvent (juce::MidiMessage::programChange (1, 5), 4);         // already selected
    midi.addEvent (juce::MidiMessage::noteOn (2, 61, (juce::uint8) 90), 5);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 0x2000), 6);
    EXPECT_EQ (deliver (64, midi), juce::Array<int>());

    EXPECT_EQ (e().getProgramLocation().index(), 5);
    // The program changes as the plug-in takes the selection, after the block's own codes.
    EXPECT_EQ (codes(), juce::Array<EventCode> (controller (1, 7, 90), controller (1, 99, 1),
                                                 noteOn (2, 61, 90), pitchBend (1, 0x2000), EVENT_PROGRAM));
    // The selection reaches the instrument as bank 0 and program 5, once. Controller 99 and the
    // unknown bank 12 are held back, although controller 99 still appears among the codes.
    EXPECT_EQ (receivedFrom(), juce::StringArray ({ "cc7=90", "cc32=0", "pc5", "on61", "bend8192" }));
}

TEST_F (HostMidi, TheHostsMidiIsReplacedByTheQueue)
{
    // Velocity 200 is above the MIDI range and goes out as 127.
    e().queueNoteOn (1, 60, 200);
    e().queueController (e().hostMidiChannel, 32, 1);  // no host channel: nothing
    e().queuePitchBend (3, 0x2000);
    juce::MidiBuffer midi;
    // This note of the host's must not come back in the output.
    midi.addEvent (juce::MidiMessage::noteOn (1, 70, (juce::uint8) 1), 0);
    e().playBlock (hostBlock (e(), 256), midi, {});

    juce::StringArray out;
    for (const auto event : midi)
        out.add (describe (event.getMessage()) + (event.getMessage().isNoteOn() ? "/" + juce::String (event.getMessage().getVelocity()) : ""));
    EXPECT_EQ (out, juce::StringArray ({ "on60/127", "bend8192" }));
}

// Ageing goes by how long an entry has waited, so stamps that read negative (the counter
// past 24.8 days) are dropped like any other.
TEST_F (HostMidi, EveryAdditionDropsWhatWaitedLongerThanHalfASecond)
{
    const auto now = (int) juce::Time::getMillisecondCounter();
    const auto note = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);
    // The cast makes this stamp negative, and the buffer sorts by stamp, so it comes first.
    queueAt ((int) 0x80000010u, note);
    queueAt (now - 600, note);
    // 400 ms short of the limit, which leaves time for a slow run before the entry counts as old.
    queueAt (now - 100, note);
    // This addition does the dropping. Two entries remain: the one 100 ms old and the note-off
    // itself, whose stamp is not checked because the clock may have moved on.
    e().queueNoteOff (1, 60);
    const EngineLock::ScopedLockType sl (e().hostQueueLock);
    juce::Array<int> stamps;
    for (const auto event : e().toHostQueue)
        stamps.add (event.samplePosition);
    ASSERT_EQ (stamps.size(), 2);
    EXPECT_EQ (stamps[0], now - 100);
}

TEST_F (HostMidi, ANrpnForTheHostIsOneRunOfFourControllers)
{
    e().queueNrpn (2, 1, 2, 3, 4);
    // Channel 17 does not exist, so the call adds nothing and just the four controllers of channel
    // 2 go out.
    e().queueNrpn (17, 1, 2, 3, 4);
    juce::MidiBuffer midi;
    e().playBlock (hostBlock (e(), 64), midi, {});
    juce::StringArray out;
    for (const auto event : midi)
        out.add (describe (event.getMessage()) + "@" + juce::String (event.getMessage().getChannel()));
    EXPECT_EQ (out, juce::StringArray ({ "cc99=1@2", "cc98=2@2", "cc6=3@2", "cc38=4@2" }));
}

// A system-exclusive message of the host's too long for a block's event is left out; the rest of
// the block reaches the instrument as it was.
TEST_F (HostMidi, AnOverlongSysexOfTheHostsLeavesTheRestOfTheBlockWhole)
{
    // 70000 bytes exceed the 65535 that the 16-bit length of a buffer event can hold. The start
    // and end bytes set below make it a complete message, so its length is what keeps it out.
    juce::MemoryBlock overlong (70000, true);
    static_cast<juce::uint8*> (overlong.getData())[0] = 0xf0;
    static_cast<juce::uint8*> (overlong.getData())[overlong.getSize() - 1] = 0xf7;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 90), 0);
    midi.addEvent (overlong.getData(), (int) overlong.getSize(), 1);
    midi.addEvent (juce::MidiMessage::noteOff (1, 61), 2);
    e().playBlock (hostBlock (e(), 64), midi, {});
    // The note-off appears as raw bytes: 0x80 for channel 1, 0x3d for note 61 and velocity 0.
    EXPECT_EQ (receivedFrom().joinIntoString (" "), juce::String ("on61 80 3d 00"));
}
