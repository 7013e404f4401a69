#include "tests/common/EngineFixture.h"
#include <set>
#include <thread>

// The instrument's output driver hung (unplugged, a driver that blocks) or slow: whatever it
// does, no caller of the port layer waits for it, and closing and cancelling return at once.
namespace
{
class Ignored : public juce::MidiInputCallback
{
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override {}
};

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

// Runs the work on threads of its own and waits for all of them; false when one is still
// running after the timeout (they are then let finish before the test goes on).
bool runOnThreads (std::vector<std::function<void()>> work, int timeoutMs, const std::function<void()>& letGo)
{
    std::atomic<int> finished { 0 };
    std::vector<std::thread> threads;
    for (auto& job : work)
        threads.emplace_back ([&finished, job] { job(); ++finished; });
    const bool inTime = eventually ([&] { return finished == (int) threads.size(); }, timeoutMs);
    if (! inTime)
        letGo();
    for (auto& t : threads)
        t.join();
    return inTime;
}

class OutputBackPressure : public ::testing::Test
{
protected:
    OutputBackPressure()
    {
        ports->updateDeviceList (false);
        ports->openPort (false, 0);
    }

    // The sender's thread is caught in the driver.
    void hangTheDevice()
    {
        instrument.setOutputHung (true);
        ports->sendController (1, 7, 1);
        ASSERT_TRUE (eventually ([this] { return instrument.getWritesBlocked() == 1; }));
    }

    int count (const std::vector<SimulatedInstrument::Received>& received, const std::function<bool (const juce::MidiMessage&)>& kind) const
    {
        return (int) std::count_if (received.begin(), received.end(), [&] (const auto& r) { return kind (r.message); });
    }

    SimulatedInstrument instrument;
    ScopedMidiDeviceBackend backend { instrument };
    Ignored input;
    std::unique_ptr<MIDI_PORTS_Control> ports = std::make_unique<MIDI_PORTS_Control> (input);
};
}

// Three callers as on the audio, message and MIDI input threads keep sending far more than the
// output holds. Each returns; what is given up is counted, the clock and bare NRPN values go
// first, and once the device takes messages again no note is left sounding on the instrument.
TEST_F (OutputBackPressure, CallersKeepReturningWhileTheDeviceHangsAndNoNoteIsLeftSounding)
{
    hangTheDevice();
    constexpr int rounds = 20000;
    juce::MidiBuffer tick, bareValue;
    tick.addEvent (juce::MidiMessage::midiClock(), 0);
    bareValue.addEvent (juce::MidiMessage::controllerEvent (1, 38, 5), 0);
    const auto request = juce::MemoryBlock ("\xf0\x01\x2c\x05\x08\x00\xf7", 7);  // no such bank: no answer

    const bool returned = runOnThreads ({
        [&] { for (int i = 0; i < rounds; ++i)   // audio thread: host notes and the clock
              {
                  const int channel = 1 + (i / 128) % 15, key = i % 128;  // channel 16 is the marker's
                  ports->sendMessageAtSample (juce::MidiMessage::noteOn (channel, key, (juce::uint8) 100), 0, 0, 44100.0);
                  ports->sendBlockDelayed (tick, 0, 44100.0);
                  if (i % 3 != 0)  // some notes are held
                      ports->sendMessageAtSample (juce::MidiMessage::noteOff (channel, key), 1, 0, 44100.0);
              } },
        [&] { for (int i = 0; i < rounds; ++i)   // message thread: NRPN values and controllers
              {
                  ports->sendBlockNow (bareValue);
                  ports->sendController (1, 74, i % 128);
              } },
        [&] { for (int i = 0; i < rounds; ++i)   // MIDI input thread: dump requests
                  ports->sendSysex (request); } },
        10000, [this] { instrument.setOutputHung (false); });
    ASSERT_TRUE (returned) << "a caller waited for the hung device";
    EXPECT_GT (ports->getMessagesGivenUp(), 0u);

    // The host stops: a note-off for every note of every channel.
    int sent = 1 + rounds * 5 + (rounds - (rounds + 2) / 3);
    for (int channel = 1; channel <= 15; ++channel)
        for (int key = 0; key < 128; ++key, ++sent)
            ports->sendMessageAtSample (juce::MidiMessage::noteOff (channel, key), 0, 0, 44100.0);

    instrument.setOutputHung (false);
    ASSERT_TRUE (ports->waitUntilSent (30000));
    ports->sendMessageAtSample (SimulatedInstrument::marker(), 0, 0, 44100.0);  // due after everything above
    const auto received = instrument.receivedBeforeMarker (30000);
    ASSERT_TRUE (received.has_value());
    EXPECT_EQ ((juce::uint64) received->size() + ports->getMessagesGivenUp(), (juce::uint64) sent) << "lost without being counted";

    std::set<int> soundingNotes;
    for (const auto& r : *received)
        if (r.message.isNoteOn())
            soundingNotes.insert (r.message.getChannel() * 128 + r.message.getNoteNumber());
        else if (r.message.isNoteOff())
            soundingNotes.erase (r.message.getChannel() * 128 + r.message.getNoteNumber());
    EXPECT_TRUE (soundingNotes.empty()) << soundingNotes.size() << " notes stuck";

    EXPECT_LT (count (*received, [] (auto& m) { return m.isMidiClock(); }), rounds);
    EXPECT_LT (count (*received, [] (auto& m) { return m.isControllerOfType (38); }), rounds);
}

// The order in which the output gives messages up, one caller at a time.
TEST_F (OutputBackPressure, TheClockAndBareValuesGoFirstAndNoteOffsOfSoundingNotesNever)
{
    hangTheDevice();
    const auto blockOf = [] (const juce::MidiMessage& m) { juce::MidiBuffer b; b.addEvent (m, 0); return b; };
    const auto tick = blockOf (juce::MidiMessage::midiClock()), bareValue = blockOf (juce::MidiMessage::controllerEvent (1, 38, 1));
    const auto fullNrpn = [&] { auto b = blockOf (juce::MidiMessage::controllerEvent (1, 99, 1));
                                b.addEvent (juce::MidiMessage::controllerEvent (1, 98, 2), 0);
                                b.addEvent (juce::MidiMessage::controllerEvent (1, 38, 1), 0);
                                return b; }();
    ASSERT_TRUE (ports->sendBlockNow (blockOf (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100))));
    ASSERT_TRUE (ports->sendBlockNow (blockOf (juce::MidiMessage::noteOn (3, 62, (juce::uint8) 100))));

    int i = 0;
    while (ports->sendBlockDelayed (tick, 0, 44100.0))
        ASSERT_TRUE (ports->sendBlockNow (blockOf (juce::MidiMessage::controllerEvent (1, 74, ++i % 128))));
    EXPECT_FALSE (ports->sendBlockNow (bareValue));
    EXPECT_TRUE (ports->sendBlockNow (fullNrpn));  // an NRPN that selects its parameter is kept longer

    while (ports->sendBlockNow (fullNrpn))
        EXPECT_FALSE (ports->sendBlockDelayed (tick, 0, 44100.0));
    while (ports->sendBlockNow (blockOf (juce::MidiMessage::controllerEvent (1, 74, 0)))) {}  // what room a whole NRPN no longer fits
    EXPECT_FALSE (ports->sendBlockNow (blockOf (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100))));
    EXPECT_FALSE (ports->sendBlockNow (blockOf (juce::MidiMessage::noteOff (1, 61))));  // never sounded
    EXPECT_TRUE (ports->sendBlockNow (blockOf (juce::MidiMessage::noteOff (1, 60))));
    EXPECT_TRUE (ports->sendBlockNow (blockOf (juce::MidiMessage::allNotesOff (3))));
    EXPECT_FALSE (ports->sendBlockNow (blockOf (juce::MidiMessage::allNotesOff (2))));  // nothing sounds there
}

// A device that takes a while for every message holds nothing up either, and loses nothing.
TEST_F (OutputBackPressure, ASlowDeviceGetsEverythingInOrderWhileCallersGoOn)
{
    instrument.setOutputDelayMs (2);
    constexpr int notes = 100;
    const bool returned = runOnThreads ({
        [&] { for (int i = 0; i < notes; ++i)
              {
                  ports->sendMessageAtSample (juce::MidiMessage::noteOn (1, i, (juce::uint8) 100), 0, 0, 44100.0);
                  ports->sendMessageAtSample (juce::MidiMessage::noteOff (1, i), 0, 0, 44100.0);
              } },
        [&] { for (int i = 0; i < notes; ++i)
                  ports->sendController (1, 74, i); } },
        10000, [] {});
    ASSERT_TRUE (returned);

    ASSERT_TRUE (ports->waitUntilSent (20000));
    const auto received = instrument.getReceived();
    ASSERT_EQ (received.size(), (size_t) 3 * notes);
    EXPECT_EQ (ports->getMessagesGivenUp(), 0u);
    int nextNote = 0, nextValue = 0;
    for (const auto& r : received)
    {
        if (r.message.isController())
            EXPECT_EQ (r.message.getControllerValue(), nextValue++);
        else if (r.message.isNoteOn())
            EXPECT_EQ (r.message.getNoteNumber(), nextNote);
        else
            EXPECT_EQ (r.message.getNoteNumber(), nextNote++);
    }
}

// Closing and cancelling wait for the device at most MidiOutputSender::stopTimeoutMs and
// BankTransmitter::cancelCheckMs, well within 100 ms; a wait for a hung device never ends. The
// tests give a busy machine ten times that budget, with the device hung all the while.
constexpr int returnTimeoutMs = 1000;

TEST_F (OutputBackPressure, ClosingThePortAndThePortsReturnWhileTheDeviceHangs)
{
    hangTheDevice();
    for (int i = 0; i < 100; ++i)
        ports->sendNoteOff (1, i);
    const auto letGo = [this] { instrument.setOutputHung (false); };

    EXPECT_TRUE (runOnThreads ({ [this] { ports->closeDevice (false, ports->outputIndex); } }, returnTimeoutMs, letGo));
    ports->openPort (false, 0);
    ports->sendNoteOff (1, 1);
    EXPECT_TRUE (runOnThreads ({ [this] { ports.reset(); } }, returnTimeoutMs, letGo));
    EXPECT_EQ (instrument.getWritesBlocked(), 1);  // still caught: it lets go when the instrument goes
}

// The plug-in or the output port closes while the host's note-offs still wait for a slow device:
// closing returns at once, and the output's thread delivers them to that device, All Notes Off
// last (before it ends, when the plug-in closes).
TEST_F (OutputBackPressure, ClosingWithASlowDeviceLeavesNoNoteSounding)
{
    const std::pair<const char*, std::function<void (std::unique_ptr<MIDI_PORTS_Control>&)>> closings[] {
        { "the plug-in", [] (auto& p) { p.reset(); } },
        { "the port", [] (auto& p) { p->closeDevice (false, p->outputIndex); } },
    };
    for (const auto& [what, close] : closings)
    {
        SCOPED_TRACE (what);
        ports = std::make_unique<MIDI_PORTS_Control> (input);
        ports->updateDeviceList (false);
        ports->openPort (false, 0);
        instrument.setOutputDelayMs (0);
        instrument.clearReceived();

        constexpr int notes = 30;
        for (int key = 0; key < notes; ++key)
            ports->sendMessageAtSample (juce::MidiMessage::noteOn (1, 40 + key, (juce::uint8) 100), 0, 0, 44100.0);
        ASSERT_TRUE (ports->waitUntilSent (5000));

        instrument.setOutputDelayMs (10);
        for (int key = 0; key < notes; ++key)
            ports->sendMessageAtSample (juce::MidiMessage::noteOff (1, 40 + key), 0, 0, 44100.0);
        ports->sendMessageAtSample (juce::MidiMessage::allNotesOff (1), 0, 0, 44100.0);
        EXPECT_TRUE (runOnThreads ({ [&] { close (ports); } }, returnTimeoutMs, [] {})) << "closing waited for the device";

        const auto noteOffs = [this] { return count (instrument.getReceived(), [] (auto& m) { return m.isNoteOff(); }); };
        EXPECT_TRUE (eventually ([&] { return noteOffs() == notes; }, 10000)) << notes - noteOffs() << " notes stuck";
        EXPECT_TRUE (eventually ([this] { return instrument.getReceived().back().message.isAllNotesOff(); }));
    }
}

//==============================================================================
class BankSendToAHungDevice : public EngineFixture
{
protected:
    // A dump leaves in pieces, the first beginning with 0xF0; requests are a few bytes long.
    int dumpsReceived() const
    {
        const auto received = instrument.getReceived();
        return (int) std::count_if (received.begin(), received.end(), [] (const auto& r)
                                    { return r.message.getRawData()[0] == 0xf0 && r.message.getRawDataSize() > 100; });
    }
};

// A dump that does not leave ends the send with its slot and the reason: the output had no room
// for it (refused at once), or its device did not take it within the send timeout. Nothing after
// it is sent, and no progress or DONE is reported for what did not leave.
TEST_F (BankSendToAHungDevice, ADumpThatDoesNotLeaveEndsTheSendAndSaysWhereAndWhy)
{
    struct Case { const char* name; bool fillTheOutput; int reason; };
    for (const auto& c : { Case { "refused", true, EventCodes::transferRefused },
                           Case { "timed out", false, EventCodes::transferTimedOut } })
    {
        SCOPED_TRACE (c.name);
        writePortChoiceForInstrument();
        auto& e = startEngine();
        {
            EventRecorder events (e);
            e.bankTransmitter.setPacing (0.0, 1, 300);
            instrument.setOutputHung (true);
            e.ports->sendController (1, 7, 1);
            ASSERT_TRUE (eventually ([this] { return instrument.getWritesBlocked() == 1; }));
            if (c.fillTheOutput)
            {
                juce::MidiBuffer controller;
                controller.addEvent (juce::MidiMessage::controllerEvent (1, 74, 1), 0);
                while (e.ports->sendBlockNow (controller)) {}
            }

            e.startTransfer (MidiCntrState::TRANSFER_TRANSMIT_BANK, 2);
            EXPECT_TRUE (events.waitFor (EventCodes::transferFailed (2, 0, c.reason), 5000));
            instrument.setOutputHung (false);
            ASSERT_TRUE (e.ports->waitUntilSent (30000));
            e.ports->sendMessageAtSample (SimulatedInstrument::marker(), 0, 0, 44100.0);
            ASSERT_TRUE (instrument.receivedBeforeMarker (10000).has_value());

            events.codes.addArray (e.takeEvents());
            EXPECT_FALSE (events.codes.contains (EventCodes::EVENT_TRANSFER_DONE));
            EXPECT_FALSE (events.codes.contains (EventCodes::transferProgress (2, 0)));
            EXPECT_EQ (dumpsReceived(), c.fillTheOutput ? 0 : 1) << "a dump left after the one that stopped the send";
        }
        stopEngine();
        instrument.clearReceived();
    }
}

TEST_F (BankSendToAHungDevice, CancelAndClosingReturnWhileTheDeviceHangs)
{
    writePortChoiceForInstrument();
    auto& e = startEngine();
    e.bankTransmitter.setPacing (0.0, 1);
    instrument.setOutputHung (true);
    e.startTransfer (MidiCntrState::TRANSFER_TRANSMIT_BANK, 0);
    ASSERT_TRUE (eventually ([this] { return instrument.getWritesBlocked() == 1; }));
    const auto letGo = [this] { instrument.setOutputHung (false); };

    EXPECT_TRUE (runOnThreads ({ [&e] { e.endTransfer(); } }, returnTimeoutMs, letGo)) << "CANCEL waited for the device";
    e.startTransfer (MidiCntrState::TRANSFER_TRANSMIT_BANK, 1);
    // Closing also saves the settings and the banks: a wait for the device is what never ends.
    EXPECT_TRUE (runOnThreads ({ [this] { stopEngine(); } }, 10000, letGo)) << "closing waited for the device";
    EXPECT_EQ (instrument.getWritesBlocked(), 1);
}
