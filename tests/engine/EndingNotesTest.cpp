#include "tests/common/EngineFixture.h"
#include "tests/common/SoundingNotes.h"
#include "tests/common/TwoInstruments.h"
#include <set>
#include <thread>

// Where the notes' way to the instrument changes or ends, every note sounding there is ended
// there: the user chooses another output port or none, or the plug-in closes. Two simulated
// instruments on two port pairs, the engine's real output thread between them.
namespace
{
// What an instrument received, one text per message: "on1.60 off1.60 allOff1 cc1.7=1".
juce::String describe (const std::vector<SimulatedInstrument::Received>& received)
{
    juce::StringArray texts;
    for (const auto& r : received)
    {
        const auto& m = r.message;
        const auto channel = juce::String (m.getChannel());
        if (m.isNoteOn())
            texts.add ("on" + channel + "." + juce::String (m.getNoteNumber()));
        else if (m.isNoteOff())
            texts.add ("off" + channel + "." + juce::String (m.getNoteNumber()));
        else if (m.isAllNotesOff())
            texts.add ("allOff" + channel);
        else if (m.isController())
            texts.add ("cc" + channel + "." + juce::String (m.getControllerNumber()) + "=" + juce::String (m.getControllerValue()));
        else
            texts.add (juce::String::toHexString (m.getRawData(), juce::jmin (4, m.getRawDataSize())));
    }
    return texts.joinIntoString (" ");
}

class EndingNotes : public ::testing::Test
{
protected:
    // Entries of the MIDI settings overlay's Out menu.
    static constexpr int noPort = 0, portA = 1, portB = 2;

    // A choice in the Out menu, and what each instrument receives from then on.
    struct Choice { const char* name; int entry; const char* onA; const char* onB; };

    void SetUp() override
    {
        folder.writePortChoice ("Pro 2 A", "Pro 2 A");
        engine = std::make_unique<MidiCntrState>();
        ASSERT_TRUE (engine->ports->outputOpen);
        engine->ports->refreshOutputNames();
    }

    // Every message handed over so far has left, or found no output to leave by.
    void waitUntilSent() { ASSERT_TRUE (engine->getOutput().waitUntilDelivered (10000)); }

    // A block of the host's, its events at their samples, due with the latency from now.
    void playWithLatency (std::initializer_list<std::pair<juce::MidiMessage, int>> events, int latencyMs)
    {
        juce::MidiBuffer midi;
        for (const auto& [message, sample] : events)
            midi.addEvent (message, sample);
        auto block = hostBlock (*engine, 8192);
        block.latencyMs = latencyMs;
        block.transportStarts = true;
        engine->playBlock (block, midi, {});
    }

    TemporarySettingsFolder folder;
    TwoInstruments instruments;
    ScopedMidiDeviceBackend backend { instruments };
    std::unique_ptr<MidiCntrState> engine;
};
}

// Notes sound on A when the user chooses another output: A gets a note-off for each, then All
// Notes Off on each channel that had one, and nothing of what is played afterwards. Choosing the
// port in use changes nothing: the device stays open and its notes go on sounding.
TEST_F (EndingNotes, ChoosingAnotherPortOrNoneEndsTheNotesThatSoundOnTheInstrumentLeft)
{
    const Choice choices[] {
        { "another port", portB, "off1.60 off1.64 off3.67 allOff1 allOff3", "on2.72" },
        { "none", noPort, "off1.60 off1.64 off3.67 allOff1 allOff3", "" },
        { "the port in use", portA, "on2.72", "" },
    };
    for (const auto& c : choices)
    {
        SCOPED_TRACE (c.name);
        engine->selectOutputPort (portA);
        instruments.a.clearReceived();
        instruments.b.clearReceived();
        engine->sendNoteOnToDevice (1, 60, 100);
        engine->sendNoteOnToDevice (1, 64, 100);
        engine->sendNoteOnToDevice (3, 67, 100);
        ASSERT_TRUE (instruments.a.waitForReceived (3, 5000));
        const auto* deviceInUse = engine->ports->outputDevices[0]->openOutput.get();

        engine->selectOutputPort (c.entry);
        engine->sendNoteOnToDevice (2, 72, 100);  // played after the choice
        waitUntilSent();
        const auto expectedOnA = "on1.60 on1.64 on3.67 " + juce::String (c.onA);
        eventually ([&] { return describe (instruments.a.getReceived()) == expectedOnA; });
        EXPECT_EQ (describe (instruments.a.getReceived()), expectedOnA);
        EXPECT_EQ (describe (instruments.b.getReceived()), juce::String (c.onB));
        if (c.entry == portA)
            EXPECT_EQ (engine->ports->outputDevices[0]->openOutput.get(), deviceInUse) << "the port in use was opened again";
        engine->sendNoteOffToDevice (2, 72);
        waitUntilSent();
    }
}

// A note-on still waiting for its time (the host's latency) when the port changes never reaches
// the new port without its note-off: both leave there, in order, or neither leaves at all; the
// port in use gets both, in order.
TEST_F (EndingNotes, ANoteOnThatHasNotLeftReachesTheNewPortWithItsNoteOffOrNotAtAll)
{
    const Choice choices[] {
        { "another port", portB, "", "on1.60 off1.60" },
        { "none", noPort, "", "" },
        { "the port in use", portA, "on1.60 off1.60", "" },
    };
    constexpr int latencyMs = 1000;
    for (const auto& c : choices)
    {
        SCOPED_TRACE (c.name);
        engine->selectOutputPort (portA);
        instruments.a.clearReceived();
        instruments.b.clearReceived();
        playWithLatency ({ { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0 }, { juce::MidiMessage::noteOff (1, 60), 4410 } }, latencyMs);

        engine->selectOutputPort (c.entry);
        ASSERT_TRUE (instruments.a.getReceived().empty() && instruments.b.getReceived().empty())
            << "the note-on left before the port changed";
        waitUntilSent();
        EXPECT_EQ (describe (instruments.a.getReceived()), juce::String (c.onA));
        EXPECT_EQ (describe (instruments.b.getReceived()), juce::String (c.onB));
    }
}

// With no output chosen the host's note-off is not handed over at all: a note-on still waiting
// for its time when none was chosen never reaches a port chosen before it is due.
TEST_F (EndingNotes, ANoteOnWaitingWhenNoneIsChosenNeverReachesAPortChosenAfter)
{
    constexpr int latencyMs = 1000;
    playWithLatency ({ { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0 } }, latencyMs);
    engine->selectOutputPort (noPort);
    playWithLatency ({ { juce::MidiMessage::noteOff (1, 60), 0 } }, latencyMs);
    engine->selectOutputPort (portB);
    ASSERT_TRUE (instruments.a.getReceived().empty() && instruments.b.getReceived().empty()) << "the note-on left before the port changed";
    waitUntilSent();
    EXPECT_EQ (describe (instruments.a.getReceived()), "");
    EXPECT_EQ (describe (instruments.b.getReceived()), "");
}

// The port closes, or the plug-in, while note-offs are on their way: one is in the device's
// driver, the rest behind it, beside a controller the host sent with its latency. Whatever was in
// flight, no note is left sounding on the instrument, All Notes Off last.
TEST_F (EndingNotes, ClosingWithNoteOffsInFlightLeavesNoNoteSounding)
{
    const std::pair<const char*, std::function<void()>> closings[] {
        { "the port", [this] { engine->selectOutputPort (noPort); } },
        { "the plug-in", [this] { engine.reset(); } },
    };
    auto& instrument = instruments.a;
    for (const auto& [what, close] : closings)
    {
        SCOPED_TRACE (what);
        engine->selectOutputPort (portA);
        instrument.clearReceived();
        constexpr int notes = 30;
        for (int key = 40; key < 40 + notes; ++key)
            engine->sendNoteOnToDevice (1, key, 100);
        ASSERT_TRUE (instrument.waitForReceived (notes, 5000));

        playWithLatency ({ { juce::MidiMessage::controllerEvent (1, 7, 100), 0 } }, 1000);
        instrument.setOutputHung (true);
        engine->sendNoteOffToDevice (1, 40);
        ASSERT_TRUE (eventually ([&] { return instrument.getWritesBlocked() == 1; }));
        for (int key = 41; key < 40 + notes; ++key)
            engine->sendNoteOffToDevice (1, key);

        std::atomic<bool> closed { false };
        std::thread closer ([&] { close(); closed = true; });
        // Closing the plug-in also saves its files: a wait for the hung device is what never ends.
        EXPECT_TRUE (eventually ([&] { return closed.load(); }, 10000)) << "closing waited for the device";
        instrument.setOutputHung (false);
        closer.join();

        EXPECT_TRUE (eventually ([&] { const auto received = instrument.getReceived();
                                       return soundingNotes (received).empty() && received.back().message.isAllNotesOff(); }, 10000))
            << soundingNotes (instrument.getReceived()).size() << " notes stuck; last: " << describe ({ instrument.getReceived().back() });
    }
}
