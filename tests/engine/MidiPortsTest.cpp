/*
 * Drives the port layer and the way to the instrument against a simulated instrument, checking
 * port choice, slicing of long messages, order, due times and replacement of the output while in
 * use. The fixture hands its messages to the way, which gets its output device through the
 * callback given to the ports. Replies come back through the input into a locked log, where tests
 * wait for a number of messages before reading them. Tests that need a connection open both ports
 * first. Some later tests check the simulated instrument itself, whose answers and stored programs
 * the others rely on.
 */
#include "tests/common/MidiBytes.h"
#include "engine/ports/MIDI_PORTS_Control.h"
#include "engine/way/WayToTheInstrument.h"
#include "model/NrpnMap.h"
#include "tests/common/SimulatedInstrument.h"
#include <gtest/gtest.h>

namespace
{
// Stands in for the engine as the input's callback.
class InputLog : public juce::MidiInputCallback
{
public:
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
    {
        // One lock covers both additions, so an index means the same message in both arrays and a
        // count seen by a waiting test includes the arrival time.
        const juce::ScopedLock sl (lock);
        messages.add (message);
        arrivalMs.add (juce::Time::getMillisecondCounterHiRes());
    }

    // True once at least `count` messages have arrived since the log was made, so later waits in
    // one test must count the earlier messages too.
    bool waitFor (int count, int timeoutMs = 3000) const
    {
        for (auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs; juce::Time::getMillisecondCounterHiRes() < end;)
        {
            if (size() >= count)
                return true;
            // The lock is held only inside size(), so the input callback can add messages during
            // this sleep.
            juce::Thread::sleep (2);
        }
        return false;
    }

    // The getters copy under the lock, so a result stays valid while more messages arrive. JUCE
    // arrays give a default value for an index out of range, so wait for the count first.
    int size() const { const juce::ScopedLock sl (lock); return messages.size(); }
    juce::MidiMessage get (int i) const { const juce::ScopedLock sl (lock); return messages[i]; }
    double arrival (int i) const { const juce::ScopedLock sl (lock); return arrivalMs[i]; }

private:
    juce::CriticalSection lock;
    juce::Array<juce::MidiMessage> messages;
    juce::Array<double> arrivalMs;
};


// The way needs a listener; this one drops the played host messages and gives 0 for every byte
// asked of it.
struct IgnoredEvents : WayToTheInstrument::Listener
{
    void hostMessagePlayed (const juce::uint8*, int) override {}
    juce::uint8 editByteHeld (int) const override { return 0; }
};

// `size` counts the framing bytes too and must be at least 2. The body is zeros, which are valid
// sysex data bytes.
juce::MemoryBlock sysexOfSize (int size)
{
    juce::MemoryBlock message ((size_t) size, true);
    message[0] = (char) 0xf0;
    message[(size_t) size - 1] = (char) 0xf7;
    return message;
}

class PortsTest : public ::testing::Test
{
protected:
    void openBoth()
    {
        ports.updateDeviceList (true);
        ports.openPort (true, 0);
        ports.updateDeviceList (false);
        ports.openPort (false, 0);
        // A failed ASSERT here leaves only this helper; the calling test goes on with its next
        // line.
        ASSERT_TRUE (ports.inputOpen && ports.outputOpen);
    }

    // Takes ints so that bytes above 0x7f can be written without a cast.
    void send (std::initializer_list<int> bytes)
    {
        juce::MemoryOutputStream out;
        for (auto b : bytes)
            out.writeByte ((char) b);
        sendSysex (out.getMemoryBlock());
    }

    // Everything the instrument gets goes the way to it, as from the engine.
    void sendSysex (const juce::MemoryBlock& message)
    {
        // The chunk size is read anew for each message, so a changed size option counts from the
        // next send on.
        way.takeMessage (static_cast<const juce::uint8*> (message.getData()), (int) message.getSize(), ports.getSysexChunkSize());
    }

    // Short messages take the same call as sysex, so a test can mix the two and check their order.
    void sendAtOnce (const juce::MidiMessage& message)
    {
        way.takeMessage (message.getRawData(), message.getRawDataSize(), ports.getSysexChunkSize());
    }

    // A host block at a rate of samplesPerSecond with its latency, its events at their positions.
    void playBlock (const juce::MidiBuffer& events, int numSamples, double samplesPerSecond, int latencyMs)
    {
        Change::Block block {};
        // An event is due at this time plus the latency plus its position: position 20 at 1000
        // samples a second with 100 ms latency is due 120 ms from here.
        block.takenMs = MidiOutputQueue::nowMs();
        block.sampleRate = samplesPerSecond;
        block.numSamples = numSamples;
        block.latencyMs = latencyMs;
        block.channel = 1;
        block.transportStarts = true;
        way.takeBlock (block, events, {});
    }

    // The order of these members matters: each is built after those it refers to and destroyed
    // before them. The ports come last because their callback uses the way.
    SimulatedInstrument instrument;
    ScopedMidiDeviceBackend backend { instrument };
    InputLog input;
    EditStateLog log;
    NrpnMap nrpnMap;
    IgnoredEvents events;
    WayToTheInstrument way { log, nrpnMap, events };
    MIDI_PORTS_Control ports { input, [this] (std::shared_ptr<MidiOutputDevice> device) { way.setOutput (std::move (device)); } };
};
}

TEST_F (PortsTest, AClosedOutputSendsNothing)
{
    sendAtOnce (juce::MidiMessage::controllerEvent (1, 7, 100));
    sendSysex (sysexOfSize (300));
    // An index with no device behind it leaves the output closed and the index at -1.
    ports.openPort (false, 5);
    EXPECT_FALSE (ports.outputOpen);
    EXPECT_EQ (ports.outputIndex, -1);

    // Nothing was kept for later either: once the output opens, a marker arrives first.
    ports.updateDeviceList (false);
    ports.openPort (false, 0);
    sendAtOnce (SimulatedInstrument::marker());
    // A value means that the marker arrived; an empty list in it means that nothing came before
    // the marker.
    const auto before = instrument.receivedBeforeMarker (5000);
    ASSERT_TRUE (before.has_value());
    EXPECT_TRUE (before->empty());
}

TEST_F (PortsTest, DeviceListsFollowTheAvailableDevices)
{
    ports.refreshInputNames();
    EXPECT_EQ (ports.inputNames, juce::StringArray ("Pro 2"));
    // Only a whole name matches: the one input listed gives 1, while a mere beginning of its name
    // gives 0, as does "NONE".
    EXPECT_EQ (ports.findPort ("Pro 2", true), 1);
    EXPECT_EQ (ports.findPort ("Pro", true), 0);
    EXPECT_EQ (ports.findPort ("NONE", false), 0);
    EXPECT_EQ (ports.findPort ("Pr", false), 0);

    // The comparison is with the list kept by the last update, so it is refreshed before the
    // device is taken away.
    ports.updateDeviceList (false);
    EXPECT_FALSE (ports.hasDeviceListChanged (instrument.getAvailableDevices (false), false));
    instrument.setConnected (false);
    EXPECT_TRUE (ports.hasDeviceListChanged (instrument.getAvailableDevices (false), false));
}

TEST_F (PortsTest, SysexUpToTheLimitGoesWholeAndLongerInPlainSlices)
{
    openBoth();
    sendSysex (sysexOfSize (256));
    sendSysex (sysexOfSize (257));
    // One message for the 256 bytes and two for the 257. The last slice is the closing 0xf7 alone:
    // slices get no framing of their own.
    ASSERT_TRUE (instrument.waitForReceived (3, 2000));
    const auto received = instrument.getReceived();
    EXPECT_EQ (received[0].message.getRawDataSize(), 256);
    EXPECT_EQ (received[1].message.getRawDataSize(), 256);
    EXPECT_EQ (received[1].message.getRawData()[0], 0xf0);
    EXPECT_EQ (bytesOf (received[2].message), juce::Array<juce::uint8> ({ 0xf7 }));
}

// JUCE's own output thread discards everything pending when it is stopped; the port layer's
// sender never stops for a long message, so what was queued on either side of it arrives.
TEST_F (PortsTest, LongSysexKeepsItsPlaceAmongQueuedMessages)
{
    openBoth();
    sendAtOnce (juce::MidiMessage::noteOff (1, 59));         // due now: before the message
    juce::MidiBuffer later;
    later.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    playBlock (later, 512, 44100.0, 150);                    // due later: after it
    sendSysex (sysexOfSize (600));

    // The two notes and three slices, as 600 = 256 + 256 + 88. The second note was handed over
    // before the sysex but is due 150 ms later.
    ASSERT_TRUE (instrument.waitForReceived (5, 2000));
    const auto received = instrument.getReceived();
    ASSERT_EQ (received.size(), 5u);
    EXPECT_EQ (received[0].message.getNoteNumber(), 59);
    EXPECT_EQ (received[1].message.getRawDataSize(), 256);
    EXPECT_EQ (received[2].message.getRawDataSize(), 256);
    EXPECT_EQ (received[3].message.getRawDataSize(), 88);
    EXPECT_TRUE (received[4].message.isNoteOff());
    EXPECT_EQ (received[4].message.getNoteNumber(), 60);
}

TEST_F (PortsTest, TheLargeSizeOptionSendsSixThousandByteChunks)
{
    openBoth();
    ports.sysexSizeOption = 1;
    // Exactly the limit, one byte over it, and an exact multiple, which must not end in an empty
    // slice.
    const std::pair<int, std::vector<int>> cases[] = { { 6000, { 6000 } }, { 6001, { 6000, 1 } }, { 12000, { 6000, 6000 } } };
    for (auto& [size, chunks] : cases)
    {
        instrument.clearReceived();
        sendSysex (sysexOfSize (size));
        ASSERT_TRUE (instrument.waitForReceived ((int) chunks.size(), 2000));
        const auto received = instrument.getReceived();
        ASSERT_EQ (received.size(), chunks.size()) << size;
        for (size_t i = 0; i < chunks.size(); ++i)
            EXPECT_EQ (received[i].message.getRawDataSize(), chunks[i]) << size;
    }
}

TEST_F (PortsTest, TimedSendsAreDueWhenTheirPositionAndLatencySay)
{
    openBoth();
    const auto start = MidiOutputQueue::nowMs();
    juce::MidiBuffer block;
    block.addEvent (juce::MidiMessage::controllerEvent (1, 1, 1), 0);
    block.addEvent (juce::MidiMessage::controllerEvent (1, 1, 2), 1);
    block.addEvent (juce::MidiMessage::controllerEvent (1, 1, 3), 20);
    playBlock (block, 64, 1000.0, 100);

    ASSERT_TRUE (instrument.waitForReceived (3, 2000));
    const auto received = instrument.getReceived();
    // At 1000 samples a second a position is also its offset in milliseconds, so these are 100 ms
    // of latency plus 0, 1 and 20.
    const double dueMs[] = { 100.0, 101.0, 120.0 };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (received[(size_t) i].message.getControllerValue(), i + 1);
        EXPECT_GE (received[(size_t) i].sentMs - start, dueMs[i] - 1.0) << i;   // never early
        EXPECT_LT (received[(size_t) i].sentMs - start, dueMs[i] + 500.0) << i;  // and not held back
    }
}

// The sends race with 40 closings and reopenings of the output. What matters is that no send uses
// a device already destroyed; how many messages arrive is not checked.
TEST_F (PortsTest, ASendKeepsItsDeviceAliveWhileTheOutputIsReplaced)
{
    openBoth();
    std::atomic<bool> stop { false };
    std::thread sender ([&]
    {
        while (! stop)
        {
            sendAtOnce (juce::MidiMessage::controllerEvent (1, 1, 1));
            sendSysex (sysexOfSize (300));
        }
    });
    for (int i = 0; i < 40; ++i)
    {
        ports.closeDevice (false, ports.outputIndex);
        ports.openPort (false, 0);
    }
    stop = true;
    // The thread refers to `stop` and to the fixture, so it must end before either goes.
    sender.join();
    EXPECT_TRUE (ports.outputOpen);
}

TEST_F (PortsTest, AnOutputWhoseDeviceHasGoneIsNoLongerSentTo)
{
    openBoth();
    instrument.setConnected (false);
    ports.updateDeviceList (false);
    sendAtOnce (juce::MidiMessage::controllerEvent (1, 1, 1));
    // Without this wait, an empty list could just mean that the message was still queued.
    ASSERT_TRUE (way.getOutput().waitUntilDelivered (5000));
    EXPECT_TRUE (instrument.getReceived().empty());
}

//==============================================================================
TEST_F (PortsTest, TheInstrumentAnswersIdentityAndDumpRequests)
{
    openBoth();
    send ({ 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 });
    send ({ 0xf0, 0x01, 0x2c, 0x05, 2, 5, 0xf7 });
    send ({ 0xf0, 0x01, 0x2c, 0x06, 0xf7 });
    send ({ 0xf0, 0x01, 0x2c, 0x0e, 0xf7 });
    send ({ 0xf0, 0x01, 0x2c, 0x05, 8, 0, 0xf7 });  // no such bank: no answer
    send ({ 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 });  // answered next, in turn
    // Six requests but five answers, since bank 8 does not exist.
    ASSERT_TRUE (input.waitFor (5));

    const auto identity = bytesOf (input.get (0));
    EXPECT_EQ (identity[1], 0x7e);
    EXPECT_EQ (identity[3], 0x06);

    const auto programDump = bytesOf (input.get (1));
    // 6 header bytes, 1171 packed bytes and the closing 0xf7. The 1024 record bytes gain one more
    // for each group of seven begun, 147 in all. The edit buffer's header lacks bank and slot,
    // hence 1176.
    ASSERT_EQ (programDump.size(), 1178);
    EXPECT_EQ (juce::Array<juce::uint8> (programDump.getRawDataPointer(), 6), juce::Array<juce::uint8> ({ 0xf0, 0x01, 0x2c, 0x02, 2, 5 }));
    EXPECT_EQ (SimulatedInstrument::unpackRecord (programDump.getRawDataPointer() + 6), instrument.getProgram (2, 5));

    const auto editBuffer = bytesOf (input.get (2));
    ASSERT_EQ (editBuffer.size(), 1176);
    EXPECT_EQ (SimulatedInstrument::unpackRecord (editBuffer.getRawDataPointer() + 4), instrument.getEditBuffer());

    const auto globals = bytesOf (input.get (3));
    EXPECT_EQ (globals.size(), 4 + SimulatedInstrument::numGlobals + 1);
    EXPECT_EQ (globals[3], 0x0f);

    // The second identity reply comes straight after the globals, so the request for a missing
    // bank was passed over without holding up the next.
    EXPECT_EQ (bytesOf (input.get (4))[3], 0x06);
}

TEST_F (PortsTest, TheInstrumentStoresDumpsAndFollowsNrpnAndProgramSelection)
{
    openBoth();
    // Runs through every byte value, so the high bits that packing has to carry are tested as
    // well.
    juce::Array<juce::uint8> record;
    for (int i = 0; i < 1024; ++i)
        record.add ((juce::uint8) (255 - i % 256));

    const auto programDump = SimulatedInstrument::makeProgramDump (3, 7, record);
    sendSysex (juce::MemoryBlock (programDump.getRawDataPointer(), (size_t) programDump.size()));
    const auto editDump = SimulatedInstrument::makeEditBufferDump (record);
    sendSysex (juce::MemoryBlock (editDump.getRawDataPointer(), (size_t) editDump.size()));
    // 1178 and 1176 bytes each make four slices of 256 and a shorter one, so ten messages in all.
    ASSERT_TRUE (instrument.waitForReceived (10, 2000));  // both arrive in chunks, each parsed as it arrives
    EXPECT_EQ (instrument.getProgram (3, 7), record);
    EXPECT_EQ (instrument.getEditBuffer(), record);

    NrpnMap map;
    const int parameter = 10, nrpn = map.nrpnOfParameter (parameter);
    ASSERT_NE (nrpn, PARAM_NONE);
    instrument.clearReceived();
    const auto sendNrpn = [&]
    {
        // Controllers 99 and 98 carry the upper and lower seven bits of the number, 6 and 38 those
        // of the value: 1 * 128 + 72 = 200.
        for (auto [cc, value] : { std::pair { 99, nrpn >> 7 }, { 98, nrpn & 0x7f }, { 6, 1 }, { 38, 72 } })
            sendAtOnce (juce::MidiMessage::controllerEvent (1, cc, value));
    };
    sendNrpn();
    sendAtOnce (juce::MidiMessage::controllerEvent (1, 32, 3));
    sendAtOnce (juce::MidiMessage::programChange (1, 7));
    sendAtOnce (juce::MidiMessage::controllerEvent (1, 32, 1));
    ASSERT_TRUE (instrument.waitForReceived (7, 2000));
    // The last Bank Select moves the bank alone: the edit buffer still holds the record loaded
    // from 3:7.
    EXPECT_EQ (instrument.getCurrentBank(), 1);
    EXPECT_EQ (instrument.getCurrentProgram(), 7);
    EXPECT_EQ (instrument.getEditBuffer(), record);  // selected 3:7 after the NRPN replaced it

    // The same number and value go out in full again, because the program change may have altered
    // what the instrument holds. The count runs on from 7 to 11, and byte 10 goes from the
    // record's 245 to 200.
    sendNrpn();
    ASSERT_TRUE (instrument.waitForReceived (11, 2000));
    EXPECT_EQ (instrument.getEditBuffer()[parameter], 200);
}

TEST_F (PortsTest, RepliesCanBePacedAtTheWireRate)
{
    openBoth();
    instrument.setPacedAtWireRate (true);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    send ({ 0xf0, 0x01, 0x2c, 0x05, 0, 0, 0xf7 });
    send ({ 0xf0, 0x01, 0x2c, 0x05, 0, 1, 0xf7 });
    // Only lower bounds are checked below, a few milliseconds under the 377 and 754 ms of the
    // wire, so a slow machine cannot break them.
    ASSERT_TRUE (input.waitFor (2));
    // Two 1178-byte dumps take 377 ms each on a DIN cable.
    EXPECT_GE (input.arrival (0) - start, 370.0);
    EXPECT_GE (input.arrival (1) - start, 745.0);
}
