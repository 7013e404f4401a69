#include "tests/common/MidiBytes.h"
#include "engine/MIDI_PORTS_Control.h"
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
        const juce::ScopedLock sl (lock);
        messages.add (message);
        arrivalMs.add (juce::Time::getMillisecondCounterHiRes());
    }

    bool waitFor (int count, int timeoutMs = 3000) const
    {
        for (auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs; juce::Time::getMillisecondCounterHiRes() < end;)
        {
            if (size() >= count)
                return true;
            juce::Thread::sleep (2);
        }
        return false;
    }

    int size() const { const juce::ScopedLock sl (lock); return messages.size(); }
    juce::MidiMessage get (int i) const { const juce::ScopedLock sl (lock); return messages[i]; }
    double arrival (int i) const { const juce::ScopedLock sl (lock); return arrivalMs[i]; }

private:
    juce::CriticalSection lock;
    juce::Array<juce::MidiMessage> messages;
    juce::Array<double> arrivalMs;
};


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
        ASSERT_TRUE (ports.inputOpen && ports.outputOpen);
    }

    void send (std::initializer_list<int> bytes)
    {
        juce::MemoryOutputStream out;
        for (auto b : bytes)
            out.writeByte ((char) b);
        ports.sendSysex (out.getMemoryBlock());
    }

    SimulatedInstrument instrument;
    ScopedMidiDeviceBackend backend { instrument };
    InputLog input;
    MIDI_PORTS_Control ports { input };
};
}

TEST_F (PortsTest, AClosedOutputSendsNothing)
{
    ports.sendController (1, 7, 100);
    ports.sendSysex (sysexOfSize (300));
    ports.openPort (false, 5);
    EXPECT_FALSE (ports.outputOpen);
    EXPECT_EQ (ports.outputIndex, -1);

    // Nothing was kept for later either: once the output opens, a marker arrives first.
    ports.updateDeviceList (false);
    ports.openPort (false, 0);
    ports.sendNoteOff (16, 127);  // SimulatedInstrument::marker()
    const auto before = instrument.receivedBeforeMarker (5000);
    ASSERT_TRUE (before.has_value());
    EXPECT_TRUE (before->empty());
}

TEST_F (PortsTest, DeviceListsFollowTheAvailableDevices)
{
    ports.refreshInputNames();
    EXPECT_EQ (ports.inputNames, juce::StringArray ("Pro 2"));
    EXPECT_EQ (ports.findPort ("Pro 2", true), 1);
    EXPECT_EQ (ports.findPort ("Pro", true), 0);
    EXPECT_EQ (ports.findPort ("NONE", false), 0);
    EXPECT_EQ (ports.findPort ("Pr", false), 0);

    ports.updateDeviceList (false);
    EXPECT_FALSE (ports.hasDeviceListChanged (instrument.getAvailableDevices (false), false));
    instrument.setConnected (false);
    EXPECT_TRUE (ports.hasDeviceListChanged (instrument.getAvailableDevices (false), false));
}

TEST_F (PortsTest, SysexUpToTheLimitGoesWholeAndLongerInPlainSlices)
{
    openBoth();
    ports.sendSysex (sysexOfSize (256));
    ports.sendSysex (sysexOfSize (257));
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
    ports.sendNoteOff (1, 59);                               // due now: before the message
    juce::MidiBuffer later;
    later.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    ports.sendBlockDelayed (later, 150, 44100.0);            // due later: after it
    ports.sendSysex (sysexOfSize (600));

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
    const std::pair<int, std::vector<int>> cases[] = { { 6000, { 6000 } }, { 6001, { 6000, 1 } }, { 12000, { 6000, 6000 } } };
    for (auto& [size, chunks] : cases)
    {
        instrument.clearReceived();
        ports.sendSysex (sysexOfSize (size));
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
    const auto start = (double) juce::Time::getMillisecondCounter();
    ports.sendMessageAtSample (juce::MidiMessage::controllerEvent (1, 1, 1), 0, 100, 1000.0);
    ports.sendMessageAtSample (juce::MidiMessage::controllerEvent (1, 1, 2), 1, 100, 1000.0);
    juce::MidiBuffer block;
    block.addEvent (juce::MidiMessage::controllerEvent (1, 1, 3), 4800);
    ports.sendBlockDelayed (block, 20, 48000.0);

    ASSERT_TRUE (instrument.waitForReceived (3, 2000));
    const auto received = instrument.getReceived();
    const double dueMs[] = { 0.0, 101.0, 120.0 };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (received[(size_t) i].message.getControllerValue(), i + 1);
        EXPECT_GE (received[(size_t) i].sentMs - start, dueMs[i] - 1.0) << i;   // never early
        EXPECT_LT (received[(size_t) i].sentMs - start, dueMs[i] + 500.0) << i;  // and not held back
    }
}

TEST_F (PortsTest, ChannelMessagesLimitChannelAndDataBytes)
{
    openBoth();
    ports.sendController (0, 7, 200);       // channel 1, value masked
    ports.sendController (17, 7, 1);        // nothing
    ports.sendProgramChange (20, 5);        // channel 16
    ports.sendProgramChange (1, 128);       // nothing
    ports.sendPitchBend (2, 0x2001);
    ports.sendNoteOn (1, 60, 0x80 | 5);     // velocity 127
    ports.sendNoteOff (3, 61);
    ports.sendNoteOff (16, 127);            // SimulatedInstrument::marker()
    const auto received = instrument.receivedBeforeMarker (5000).value_or (std::vector<SimulatedInstrument::Received> {});
    ASSERT_EQ (received.size(), 5u);
    EXPECT_EQ (bytesOf (received[0].message), juce::Array<juce::uint8> ({ 0xb0, 7, 200 & 0x7f }));
    EXPECT_EQ (bytesOf (received[1].message), juce::Array<juce::uint8> ({ 0xcf, 5 }));
    EXPECT_EQ (bytesOf (received[2].message), juce::Array<juce::uint8> ({ 0xe1, 0x01, 0x40 }));
    EXPECT_EQ (bytesOf (received[3].message), juce::Array<juce::uint8> ({ 0x90, 60, 127 }));
    EXPECT_EQ (bytesOf (received[4].message), juce::Array<juce::uint8> ({ 0x82, 61, 0 }));
}

TEST_F (PortsTest, ASendKeepsItsDeviceAliveWhileTheOutputIsReplaced)
{
    openBoth();
    std::atomic<bool> stop { false };
    std::thread sender ([&]
    {
        while (! stop)
        {
            ports.sendController (1, 1, 1);
            ports.sendSysex (sysexOfSize (300));
        }
    });
    for (int i = 0; i < 40; ++i)
    {
        ports.closeDevice (false, ports.outputIndex);
        ports.openPort (false, 0);
    }
    stop = true;
    sender.join();
    EXPECT_TRUE (ports.outputOpen);
}

TEST_F (PortsTest, AnOutputWhoseDeviceHasGoneIsNoLongerSentTo)
{
    openBoth();
    instrument.setConnected (false);
    ports.updateDeviceList (false);
    ports.sendController (1, 1, 1);
    ASSERT_TRUE (ports.waitUntilSent (5000));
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
    ASSERT_TRUE (input.waitFor (5));

    const auto identity = bytesOf (input.get (0));
    EXPECT_EQ (identity[1], 0x7e);
    EXPECT_EQ (identity[3], 0x06);

    const auto programDump = bytesOf (input.get (1));
    ASSERT_EQ (programDump.size(), 1178);
    EXPECT_EQ (juce::Array<juce::uint8> (programDump.getRawDataPointer(), 6), juce::Array<juce::uint8> ({ 0xf0, 0x01, 0x2c, 0x02, 2, 5 }));
    EXPECT_EQ (SimulatedInstrument::unpackRecord (programDump.getRawDataPointer() + 6), instrument.getProgram (2, 5));

    const auto editBuffer = bytesOf (input.get (2));
    ASSERT_EQ (editBuffer.size(), 1176);
    EXPECT_EQ (SimulatedInstrument::unpackRecord (editBuffer.getRawDataPointer() + 4), instrument.getEditBuffer());

    const auto globals = bytesOf (input.get (3));
    EXPECT_EQ (globals.size(), 4 + SimulatedInstrument::numGlobals + 1);
    EXPECT_EQ (globals[3], 0x0f);

    EXPECT_EQ (bytesOf (input.get (4))[3], 0x06);
}

TEST_F (PortsTest, TheInstrumentStoresDumpsAndFollowsNrpnAndProgramSelection)
{
    openBoth();
    juce::Array<juce::uint8> record;
    for (int i = 0; i < 1024; ++i)
        record.add ((juce::uint8) (255 - i % 256));

    const auto programDump = SimulatedInstrument::makeProgramDump (3, 7, record);
    ports.sendSysex (juce::MemoryBlock (programDump.getRawDataPointer(), (size_t) programDump.size()));
    const auto editDump = SimulatedInstrument::makeEditBufferDump (record);
    ports.sendSysex (juce::MemoryBlock (editDump.getRawDataPointer(), (size_t) editDump.size()));
    ASSERT_TRUE (instrument.waitForReceived (10, 2000));  // both arrive in chunks, each parsed as it arrives
    EXPECT_EQ (instrument.getProgram (3, 7), record);
    EXPECT_EQ (instrument.getEditBuffer(), record);

    NrpnMap map;
    const int parameter = 10, nrpn = map.nrpnOfParameter (parameter);
    ASSERT_NE (nrpn, PARAM_NONE);
    instrument.clearReceived();
    juce::MidiBuffer nrpnBlock;
    for (auto [cc, value] : { std::pair { 99, nrpn >> 7 }, { 98, nrpn & 0x7f }, { 6, 1 }, { 38, 72 } })
        nrpnBlock.addEvent (juce::MidiMessage::controllerEvent (1, cc, value), 0);
    ports.sendBlockNow (nrpnBlock);
    ports.sendController (1, 32, 3);
    ports.sendProgramChange (1, 7);
    ports.sendController (1, 32, 1);
    ASSERT_TRUE (instrument.waitForReceived (7, 2000));
    EXPECT_EQ (instrument.getCurrentBank(), 1);
    EXPECT_EQ (instrument.getCurrentProgram(), 7);
    EXPECT_EQ (instrument.getEditBuffer(), record);  // selected 3:7 after the NRPN replaced it

    ports.sendBlockNow (nrpnBlock);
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
    ASSERT_TRUE (input.waitFor (2));
    // Two 1178-byte dumps take 377 ms each on a DIN cable.
    EXPECT_GE (input.arrival (0) - start, 370.0);
    EXPECT_GE (input.arrival (1) - start, 745.0);
}
