#include "tests/common/LockHolder.h"
#include "tests/common/RollingPlayHead.h"
#include "tests/plugin/ProcessorTestSupport.h"
#include <thread>

// What the host plays reaches the instrument at its place in time: the blocks here follow each
// other at once, as a host's do when it catches up, and the instrument must still receive every
// note, tick and program change at its sample position plus the latency.
namespace
{
constexpr double audioRate = 44100.0;
constexpr int blockSize = 2048;
// A millisecond, and two more for what a virtual machine may add to waking the output's thread
// from idle (seen up to 2.2 ms on an idle VM, where the due times themselves were right). A
// message moved by the host's or the clock's timing is off by a block, tens of milliseconds.
constexpr double toleranceMs = 3.0;

struct Played
{
    juce::MidiMessage message;
    juce::int64 sample;  // from the first block's start
};

bool isMarker (const juce::MidiMessage& m) { return m.isNoteOff() && m.getChannel() == 16 && m.getNoteNumber() == 127; }
}

class HostTimeline : public ProcessorFixture
{
protected:
    TavrinAudioProcessor& prepare (bool clockOption)
    {
        connectInstrument();
        auto& p = start();
        engine().clockEnabled = clockOption;
        p.setRateAndBufferSizeDetails (audioRate, blockSize);
        p.prepareToPlay (audioRate, blockSize);
        return p;
    }

    void setLatency (int latencyMs)
    {
        juce::Array<int> delays;
        delays.insertMultiple (0, latencyMs, 7);  // one for each sample rate
        engine().storeSyncSettings (0, delays);
    }

    // Plays the blocks one after the other; what each holds is host MIDI at its positions.
    void play (const std::vector<juce::MidiBuffer>& blocks, RollingPlayHead* head = nullptr)
    {
        juce::AudioBuffer<float> audio (2, blockSize);
        for (auto block : blocks)
        {
            processor->processBlock (audio, block);
            if (head != nullptr && head->playing)
                head->samplesPlayed += blockSize;
        }
    }

    // One more block, transport stopped, whose marker comes after everything played before it.
    std::vector<SimulatedInstrument::Received> playUntilMarker (RollingPlayHead* head = nullptr)
    {
        if (head != nullptr)
            head->playing = false;
        juce::MidiBuffer last;
        last.addEvent (SimulatedInstrument::marker(), 0);
        play ({ last }, head);
        auto received = instrument.receivedBeforeMarker (10000);
        if (! received.has_value())
            ADD_FAILURE() << "the marker never arrived";
        return received.value_or (std::vector<SimulatedInstrument::Received> {});
    }

    // Every message is where its sample puts it, against the offset that most of them share.
    static void expectInPlace (const std::vector<SimulatedInstrument::Received>& received, const std::vector<Played>& expected, int latencyMs)
    {
        ASSERT_EQ (received.size(), expected.size()) << latencyMs;
        std::vector<double> offsets;
        for (size_t i = 0; i < received.size(); ++i)
            offsets.push_back (received[i].sentMs - msOf (expected[i].sample));
        std::nth_element (offsets.begin(), offsets.begin() + (long) offsets.size() / 2, offsets.end());
        const auto offset = offsets[offsets.size() / 2];
        for (size_t i = 0; i < received.size(); ++i)
        {
            EXPECT_EQ (received[i].message.getDescription(), expected[i].message.getDescription()) << latencyMs << " ms, #" << i;
            EXPECT_NEAR (received[i].sentMs - offset, msOf (expected[i].sample), toleranceMs)
                << latencyMs << " ms, #" << i << " " << expected[i].message.getDescription();
        }
    }

    static double msOf (juce::int64 sample) { return 1000.0 * (double) sample / audioRate; }
};

// Clock ticks interleave with the notes at their own samples and move nothing; a note keeps its
// length, also across a block's end.
TEST_F (HostTimeline, ClockAndNotesKeepTheirPlaces)
{
    auto& p = prepare (true);
    for (const int latencyMs : { 0, 30, 250 })
    {
        setLatency (latencyMs);
        RollingPlayHead head (120.0, audioRate);
        head.playing = false;
        p.setPlayHead (&head);
        play ({ juce::MidiBuffer() }, &head);  // the transport stands at the song's start
        head.playing = true;

        constexpr int blocks = 4;
        std::vector<juce::MidiBuffer> host (blocks);
        std::vector<Played> expected;
        // Ticks at 120 bpm: every 918.75 samples from the song's start, on the first sample at or
        // after each. At a sample shared with a note the tick leaves first.
        for (int tick = 0; tick * 918.75 < blocks * blockSize; ++tick)
            expected.push_back ({ juce::MidiMessage::midiClock(), (juce::int64) std::ceil (tick * 918.75) });
        const auto add = [&] (int block, int position, const juce::MidiMessage& m)
        {
            host[(size_t) block].addEvent (m, position);
            expected.push_back ({ m, (juce::int64) block * blockSize + position });
        };
        for (int b = 0; b < blocks; ++b)
        {
            add (b, 0, juce::MidiMessage::noteOn (1, 60 + b, (juce::uint8) 100));
            add (b, 100, juce::MidiMessage::noteOff (1, 60 + b));  // 2.3 ms
            if (b + 1 < blocks)
            {
                add (b, 1500, juce::MidiMessage::noteOn (1, 70 + b, (juce::uint8) 100));
                add (b + 1, 300, juce::MidiMessage::noteOff (1, 70 + b));  // over the block's end
            }
        }
        std::stable_sort (expected.begin(), expected.end(), [] (auto& a, auto& b) { return a.sample < b.sample; });

        instrument.clearReceived();
        play (host, &head);
        std::vector<SimulatedInstrument::Received> timed;
        for (auto& r : playUntilMarker (&head))
            if (r.message.isNoteOnOrOff() || r.message.isMidiClock())  // not the transport's Stop and Continue
                timed.push_back (r);
        expectInPlace (timed, expected, latencyMs);
    }
    p.setPlayHead (nullptr);
}

// A host program change reaches the instrument after the notes before it and before the notes
// after it, each at its own time.
TEST_F (HostTimeline, ProgramChangesTakeTheirPlaceAmongTheNotes)
{
    prepare (false);
    for (const int latencyMs : { 0, 30, 250 })
    {
        setLatency (latencyMs);
        instrument.clearReceived();
        const auto startBank = engine().getProgramLocation().bank;
        const int channel = engine().midiChannel;
        const int newBank = (startBank + 1) % 4, newProgram = 10 + latencyMs % 7;

        std::vector<juce::MidiBuffer> host (2);
        std::vector<Played> expected;
        const auto add = [&] (int block, int position, const juce::MidiMessage& m, bool passedOn = true)
        {
            host[(size_t) block].addEvent (m, position);
            if (passedOn)
                expected.push_back ({ m, (juce::int64) block * blockSize + position });
        };
        add (0, 10, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
        add (0, 200, juce::MidiMessage::noteOff (1, 60));
        add (0, 300, juce::MidiMessage::programChange (1, newProgram), false);
        expected.push_back ({ juce::MidiMessage::controllerEvent (channel, 32, startBank), 300 });
        expected.push_back ({ juce::MidiMessage::programChange (channel, newProgram), 300 });
        add (0, 300, juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100));
        add (1, 100, juce::MidiMessage::noteOff (1, 62));
        add (1, 700, juce::MidiMessage::controllerEvent (1, 32, newBank), false);
        expected.push_back ({ juce::MidiMessage::controllerEvent (channel, 32, newBank), blockSize + 700 });
        expected.push_back ({ juce::MidiMessage::programChange (channel, newProgram), blockSize + 700 });
        add (1, 700, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100));
        add (1, 900, juce::MidiMessage::noteOff (1, 64));

        play (host);
        expectInPlace (playUntilMarker(), expected, latencyMs);
        EXPECT_EQ (engine().getProgramLocation().index(), (ProgramLocation { newBank, newProgram }.index()));
        EXPECT_EQ (instrument.getCurrentBank(), newBank);
        EXPECT_EQ (instrument.getCurrentProgram(), newProgram);
    }
}

// While another thread holds the engine's lock, a host program change cannot be made; what the
// host sends after it waits with it, so the automation after it lands on the new program, in the
// plug-in's edit buffer and on the instrument alike.
TEST_F (HostTimeline, AutomationAfterAWaitingProgramChangeLandsOnTheNewProgram)
{
    prepare (false);
    const auto parameter = engine().nrpnMap.parameterOfNrpn (18);
    for (const int latencyMs : { 0, 30, 250 })
    {
        setLatency (latencyMs);
        const auto from = engine().getProgramLocation();
        const ProgramLocation to { from.bank, (from.program + 7) % 99 };
        const int value = [&] { const EngineLock::ScopedLockType sl (engine().lock);
                                return (engine().banks[to.bank].getProgram (to.program)[parameter] + 1) & 0x7f; }();
        instrument.clearReceived();
        {
            LockHolder holder (engine().lock);
            std::vector<juce::MidiBuffer> host (1);
            host[0].addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
            host[0].addEvent (juce::MidiMessage::programChange (1, to.program), 100);
            host[0].addEvent (juce::MidiMessage::noteOff (1, 60), 200);
            std::thread audioThread ([&]
            {
                play (host);
                engine().setParameter (parameter, value);  // host automation before the next block
                play ({ juce::MidiBuffer() });
            });
            audioThread.join();
            ASSERT_TRUE (holder.releaseInTime());
        }
        play ({ juce::MidiBuffer() });

        const auto received = playUntilMarker();
        EXPECT_EQ (engine().getProgramLocation().index(), to.index()) << latencyMs;
        EXPECT_EQ (editByte (parameter), value) << latencyMs;
        EXPECT_EQ (instrument.getCurrentProgram(), to.program) << latencyMs;
        EXPECT_EQ (instrument.getEditBuffer()[parameter], value) << latencyMs;

        juce::StringArray order;
        for (auto& r : received)
            order.add (r.message.isProgramChange() ? "program" : r.message.isController() && r.message.getControllerNumber() == 38 ? "value"
                     : r.message.isNoteOn() ? "on" : r.message.isNoteOff() ? "off" : "");
        order.removeEmptyStrings();
        EXPECT_EQ (order.joinIntoString (" "), "on program off value") << latencyMs;
    }
}

// Every sender on the way to the instrument at once: host notes and automation on the audio
// thread with the clock running, the panel's edits on another thread, and a bank send. Each keeps
// its order and nothing is lost. (A program dump holds the link while it crosses it, as on a real
// cable, so the others' timing during a bank send is not held to the millisecond here.)
TEST_F (HostTimeline, EverySenderTogetherKeepsItsOrder)
{
    auto& p = prepare (true);
    const auto panelParameter = engine().nrpnMap.parameterOfNrpn (18), hostParameter = engine().nrpnMap.parameterOfNrpn (19);
    engine().bankTransmitter.setPacing (0.0, 2);
    for (const int latencyMs : { 0, 30, 250 })
    {
        setLatency (latencyMs);
        RollingPlayHead head (120.0, audioRate);
        p.setPlayHead (&head);
        instrument.clearReceived();
        engine().startTransfer (MidiCntrState::TRANSFER_TRANSMIT_BANK, 1);

        constexpr int blocks = 12, panelValues = 40;
        std::thread panel ([&]
        {
            for (int value = 1; value <= panelValues; ++value)
            {
                engine().sendParameterNrpn (panelParameter, value, 0);
                juce::Thread::sleep (2);  // the pace of a knob turned by hand
            }
        });
        juce::AudioBuffer<float> audio (2, blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer host;
            host.addEvent (juce::MidiMessage::noteOn (1, 40 + b, (juce::uint8) 100), 100);
            host.addEvent (juce::MidiMessage::noteOff (1, 40 + b), 1000);  // 20.4 ms
            engine().setParameter (hostParameter, 10 + b);
            processor->processBlock (audio, host);
            head.samplesPlayed += blockSize;
        }
        panel.join();
        const auto received = playUntilMarker (&head);
        ASSERT_TRUE (eventually ([&] { return engine().transferFinished.load(); }, 20000)) << latencyMs;
        engine().endTransfer();

        // Copied, not erased: MidiMessage's move assignment leaks long messages (the dumps).
        std::vector<SimulatedInstrument::Received> notes, ticks;
        for (auto& r : received)
            if (r.message.isMidiClock())
                ticks.push_back (r);
            else if (r.message.isNoteOnOrOff())
                notes.push_back (r);
        ASSERT_EQ (notes.size(), (size_t) blocks * 2) << latencyMs;
        for (int b = 0; b < blocks; ++b)
        {
            const auto& on = notes[(size_t) b * 2];
            const auto& off = notes[(size_t) b * 2 + 1];
            EXPECT_TRUE (on.message.isNoteOn() && on.message.getNoteNumber() == 40 + b) << latencyMs << " " << on.message.getDescription();
            EXPECT_TRUE (off.message.isNoteOff() && off.message.getNoteNumber() == 40 + b) << latencyMs << " " << off.message.getDescription();
        }
        // The ticks of the blocks played: every 918.75 samples.
        EXPECT_NEAR ((double) ticks.size(), blocks * blockSize / 918.75, 1.0) << latencyMs;

        EXPECT_EQ (instrument.getEditBuffer()[panelParameter], panelValues) << latencyMs;
        EXPECT_EQ (instrument.getEditBuffer()[hostParameter], 10 + blocks - 1) << latencyMs;
        for (int slot = 0; slot < 99; ++slot)
        {
            const EngineLock::ScopedLockType sl (engine().lock);
            ASSERT_EQ (instrument.getProgram (1, slot), engine().banks[1].getProgram (slot)) << latencyMs << " slot " << slot;
        }
    }
    p.setPlayHead (nullptr);
}
