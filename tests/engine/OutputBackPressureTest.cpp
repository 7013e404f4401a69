#include "tests/common/EngineFixture.h"
#include "engine/output/MidiOutputSender.h"
#include <set>
#include <thread>

// The instrument's output driver hung (unplugged, a driver that blocks) or slow: whatever it
// does, nothing on the way to the instrument waits for it, and closing and cancelling return at
// once.
namespace
{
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

int count (const std::vector<SimulatedInstrument::Received>& received, const std::function<bool (const juce::MidiMessage&)>& kind)
{
    return (int) std::count_if (received.begin(), received.end(), [&] (const auto& r) { return kind (r.message); });
}

// A host block of these events at sample 0, with the clock's tick, played at once.
Change::Block blockNow (MidiCntrState& e)
{
    Change::Block block {};
    block.takenMs = juce::Time::getMillisecondCounterHiRes();
    block.sampleRate = 44100.0;
    block.numSamples = 64;
    block.channel = e.midiChannel;
    return block;
}

class OutputBackPressure : public EngineFixture
{
protected:
    OutputBackPressure()
    {
        writePortChoiceForInstrument();
        startEngine();
    }

    // The output's thread is caught in the driver.
    void hangTheDevice()
    {
        instrument.setOutputHung (true);
        engine->sendControllerToDevice (1, 7, 1);
        ASSERT_TRUE (eventually ([this] { return instrument.getWritesBlocked() == 1; }));
    }

    void playNotes (std::initializer_list<juce::MidiMessage> notes, bool withTick)
    {
        juce::MidiBuffer midi, clock;
        for (const auto& note : notes)
            midi.addEvent (note, 0);
        if (withTick)
            clock.addEvent (juce::MidiMessage::midiClock(), 0);
        engine->playBlock (blockNow (*engine), midi, clock);
    }
};
}

// Three callers as on the audio, message and MIDI input threads keep sending far more than the
// output holds. Each returns; what is given up is counted, the clock goes first, and once the
// device takes messages again no note is left sounding on the instrument.
TEST_F (OutputBackPressure, CallersKeepReturningWhileTheDeviceHangsAndNoNoteIsLeftSounding)
{
    hangTheDevice();
    constexpr int rounds = 20000;
    const auto request = juce::MemoryBlock ("\xf0\x01\x2c\x05\x08\x00\xf7", 7);  // no such bank: no answer

    const bool returned = runOnThreads ({
        [&] { AudioThreads::noteHostCall();  // the host's audio thread: notes and the clock
              for (int i = 0; i < rounds; ++i)
              {
                  const int channel = 1 + (i / 128) % 15, key = i % 128;  // channel 16 is the marker's
                  playNotes ({ juce::MidiMessage::noteOn (channel, key, (juce::uint8) 100) }, true);
                  if (i % 3 != 0)  // some notes are held
                      playNotes ({ juce::MidiMessage::noteOff (channel, key) }, false);
              } },
        [&] { for (int i = 0; i < rounds; ++i)   // the panel: controllers
              {
                  engine->sendControllerToDevice (1, 71, i % 128);
                  engine->sendControllerToDevice (1, 74, i % 128);
              } },
        [&] { for (int i = 0; i < rounds; ++i)   // dump requests
                  engine->sendSysex (request); } },
        10000, [this] { instrument.setOutputHung (false); });
    ASSERT_TRUE (returned) << "a caller waited for the hung device";
    EXPECT_GT (engine->getMessagesGivenUp(), 0u);

    // The host stops: a note-off for every note of every channel.
    int handed = 1 + rounds * 5 + (rounds - (rounds + 2) / 3);
    AudioThreads::noteHostCall();
    for (int channel = 1; channel <= 15; ++channel)
        for (int key = 0; key < 128; ++key, ++handed)
            playNotes ({ juce::MidiMessage::noteOff (channel, key) }, false);

    instrument.setOutputHung (false);
    ASSERT_TRUE (sendMarkerAfterEverything (*engine, 30000));
    const auto received = instrument.receivedBeforeMarker (30000);
    ASSERT_TRUE (received.has_value());
    EXPECT_EQ ((juce::uint64) received->size() + engine->getMessagesGivenUp(), (juce::uint64) handed) << "lost without being counted";

    std::set<int> soundingNotes;
    for (const auto& r : *received)
        if (r.message.isNoteOn())
            soundingNotes.insert (r.message.getChannel() * 128 + r.message.getNoteNumber());
        else if (r.message.isNoteOff())
            soundingNotes.erase (r.message.getChannel() * 128 + r.message.getNoteNumber());
    EXPECT_TRUE (soundingNotes.empty()) << soundingNotes.size() << " notes stuck";

    EXPECT_LT (count (*received, [] (auto& m) { return m.isMidiClock(); }), rounds);
}

// A device that takes a while for every message holds nothing up either, and loses nothing.
TEST_F (OutputBackPressure, ASlowDeviceGetsEverythingInOrderWhileCallersGoOn)
{
    instrument.setOutputDelayMs (2);
    constexpr int notes = 100;
    const bool returned = runOnThreads ({
        [&] { for (int i = 0; i < notes; ++i)
              {
                  engine->sendNoteOnToDevice (1, i, 100);
                  engine->sendNoteOffToDevice (1, i);
              } },
        [&] { for (int i = 0; i < notes; ++i)
                  engine->sendControllerToDevice (1, 74, i); } },
        10000, [] {});
    ASSERT_TRUE (returned);

    ASSERT_TRUE (engine->getOutput().waitUntilDelivered (20000));
    const auto received = instrument.getReceived();
    ASSERT_EQ (received.size(), (size_t) 3 * notes);
    EXPECT_EQ (engine->getMessagesGivenUp(), 0u);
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

TEST_F (OutputBackPressure, ClosingThePortAndThePlugInReturnWhileTheDeviceHangs)
{
    hangTheDevice();
    for (int i = 0; i < 100; ++i)
        engine->sendNoteOffToDevice (1, i);
    const auto letGo = [this] { instrument.setOutputHung (false); };

    EXPECT_TRUE (runOnThreads ({ [this] { engine->selectOutputPort (0); } }, returnTimeoutMs, letGo));
    engine->selectOutputPort (1);
    engine->sendNoteOffToDevice (1, 1);
    EXPECT_TRUE (runOnThreads ({ [this] { stopEngine(); } }, 10000, letGo)) << "closing waited for the device";
    EXPECT_EQ (instrument.getWritesBlocked(), 1);  // still caught: it lets go when the instrument goes
}

// The plug-in or the output port closes while the host's note-offs still wait for a slow device:
// closing returns at once, and the output's thread delivers them to that device, All Notes Off
// last (before it ends, when the plug-in closes).
TEST_F (OutputBackPressure, ClosingWithASlowDeviceLeavesNoNoteSounding)
{
    const std::pair<const char*, std::function<void()>> closings[] {
        { "the plug-in", [this] { stopEngine(); } },
        { "the port", [this] { engine->selectOutputPort (0); } },
    };
    for (const auto& [what, close] : closings)
    {
        SCOPED_TRACE (what);
        stopEngine();
        startEngine();
        instrument.setOutputDelayMs (0);
        instrument.clearReceived();

        constexpr int notes = 30;
        AudioThreads::noteHostCall();
        for (int key = 0; key < notes; ++key)
            playNotes ({ juce::MidiMessage::noteOn (1, 40 + key, (juce::uint8) 100) }, false);
        ASSERT_TRUE (engine->getOutput().waitUntilDelivered (5000));

        instrument.setOutputDelayMs (10);
        for (int key = 0; key < notes; ++key)
            playNotes ({ juce::MidiMessage::noteOff (1, 40 + key) }, false);
        playNotes ({ juce::MidiMessage::allNotesOff (1) }, false);
        EXPECT_TRUE (runOnThreads ({ close }, returnTimeoutMs, [] {})) << "closing waited for the device";

        const auto noteOffs = [this] { return count (instrument.getReceived(), [] (auto& m) { return m.isNoteOff(); }); };
        EXPECT_TRUE (eventually ([&] { return noteOffs() == notes; }, 10000)) << notes - noteOffs() << " notes stuck";
        EXPECT_TRUE (eventually ([this] { return instrument.getReceived().back().message.isAllNotesOff(); }));
    }
}

//==============================================================================
// The order in which the output gives messages up.
class OutputGivingUp : public ::testing::Test
{
protected:
    OutputGivingUp()
    {
        sender.setOutput (instrument.openOutput ("simulated-pro2-midi-in"));
        instrument.setOutputHung (true);
        hand (juce::MidiMessage::controllerEvent (1, 7, 1));
        EXPECT_TRUE (eventually ([this] { return instrument.getWritesBlocked() == 1; }));
    }

    ~OutputGivingUp() override { instrument.setOutputHung (false); }

    bool hand (const juce::MidiMessage& message, bool expendable = false)
    {
        MidiOutputSender::Handing handing;
        handing.expendable = expendable;
        return sender.hand (message.getRawData(), message.getRawDataSize(), handing);
    }

    bool handNrpn (int number, int value, bool repeatsParameter)
    {
        const juce::uint8 bytes[] = { 0xb0, 99, (juce::uint8) (number >> 7), 0xb0, 98, (juce::uint8) (number & 0x7f),
                                      0xb0, 6, 0, 0xb0, 38, (juce::uint8) value };
        MidiOutputSender::Handing handing;
        handing.kind = MidiOutputQueue::Kind::nrpn;
        handing.expendable = repeatsParameter;
        return sender.hand (bytes, (int) sizeof (bytes), handing);
    }

    SimulatedInstrument instrument;
    MidiOutputSender sender;
};

TEST_F (OutputGivingUp, TheClockAndRepeatedValuesGoFirstAndNoteOffsOfSoundingNotesNever)
{
    ASSERT_TRUE (hand (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));
    ASSERT_TRUE (hand (juce::MidiMessage::noteOn (3, 62, (juce::uint8) 100)));

    int i = 0;
    while (hand (juce::MidiMessage::midiClock()))
        ASSERT_TRUE (hand (juce::MidiMessage::controllerEvent (1, 74, ++i % 128)));
    EXPECT_FALSE (handNrpn (5, 1, true));
    EXPECT_TRUE (handNrpn (5, 2, false));  // an NRPN that selects its parameter is kept longer

    while (handNrpn (5, 3, false))
        EXPECT_FALSE (hand (juce::MidiMessage::midiClock()));
    while (hand (juce::MidiMessage::controllerEvent (1, 74, 0))) {}  // what room a whole NRPN no longer fits
    EXPECT_FALSE (hand (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100)));
    EXPECT_FALSE (hand (juce::MidiMessage::noteOff (1, 61)));  // never sounded
    EXPECT_TRUE (hand (juce::MidiMessage::noteOff (1, 60)));
    EXPECT_TRUE (hand (juce::MidiMessage::allNotesOff (3)));
    EXPECT_FALSE (hand (juce::MidiMessage::allNotesOff (2)));  // nothing sounds there
}

// A note goes whole or not at all: a note whose note-on was given up has its note-off given up
// too, even where there is room for it by then.
TEST_F (OutputGivingUp, ANoteOffGoesWithItsNoteOnThatWasGivenUp)
{
    while (hand (juce::MidiMessage::controllerEvent (1, 74, 0))) {}
    EXPECT_FALSE (hand (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100)));
    instrument.setOutputHung (false);
    ASSERT_TRUE (sender.waitUntilDelivered (10000));
    EXPECT_FALSE (hand (juce::MidiMessage::noteOff (1, 61)));
    EXPECT_TRUE (hand (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100)));
    EXPECT_TRUE (hand (juce::MidiMessage::noteOff (1, 61)));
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
            e.sendControllerToDevice (1, 7, 1);
            ASSERT_TRUE (eventually ([this] { return instrument.getWritesBlocked() == 1; }));
            if (c.fillTheOutput)
                while (e.getMessagesGivenUp() == 0)
                    e.sendControllerToDevice (1, 74, 1);

            e.startTransfer (MidiCntrState::TRANSFER_TRANSMIT_BANK, 2);
            EXPECT_TRUE (events.waitFor (EventCodes::transferFailed (2, 0, c.reason), 5000));
            instrument.setOutputHung (false);
            ASSERT_TRUE (sendMarkerAfterEverything (e, 30000));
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
