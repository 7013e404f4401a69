#include "engine/host/AudioThreads.h"
#include "tests/common/LockHolder.h"
#include <optional>
#include "tests/common/RollingPlayHead.h"
#include "tests/plugin/ProcessorTestSupport.h"
#include "tests/timeline/HandOverLog.h"
#include <algorithm>
#include <thread>

// What the host plays reaches the instrument at its place in time. The due times the audio side
// hands to the output are checked exactly, on a clock the test moves as a host's calls would;
// delivery is checked on the real clock for what holds on a busy machine too: the order, and no
// message before its due time.
namespace
{
constexpr double audioRate = 44100.0;
constexpr int blockSize = 2048;
constexpr double blockMs = 1000.0 * blockSize / audioRate;
constexpr double exactMs = 1.0e-6;
constexpr double lateBoundMs = 100.0;
constexpr double leadMs = MidiOutputSender::audioPollMs;

// Latency settings changed while the host plays: either way, and across the setting's whole range.
constexpr std::pair<int, int> latencyChanges[] = { { 250, 20 }, { 20, 250 }, { 0, 1000 }, { 1000, 0 } };

struct Played
{
    juce::MidiMessage message;
    juce::int64 sample;  // from the first block's start
};

double msOf (juce::int64 sample) { return 1000.0 * (double) sample / audioRate; }

bool isMarker (const juce::MidiMessage& m) { return m.isNoteOff() && m.getChannel() == 16 && m.getNoteNumber() == 127; }
bool isNoteOrTick (const juce::MidiMessage& m) { return m.isNoteOnOrOff() || m.isMidiClock(); }
bool isTimed (const juce::MidiMessage& m) { return isNoteOrTick (m) || m.isProgramChange() || m.isController(); }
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
        engine().setProbe (&handOvers);
        return p;
    }

    void TearDown() override
    {
        if (processor != nullptr)
        {
            processor->setPlayHead (nullptr);
            engine().setProbe (nullptr);
        }
        ProcessorFixture::TearDown();
    }

    // Plays the blocks one after the other, the test's clock moving on by each block's length (at
    // the processor's sample rate) as a host's calls in real time do (jitterMs, when given, moves each call off that by its entry
    // in turn). beforeBlock runs before each, as a host's automation does. They run on a worker
    // of the host's audio pool, one that has played blocks before, never on the message thread.
    void play (const std::vector<juce::MidiBuffer>& blocks, RollingPlayHead* head = nullptr,
               std::function<void (int)> beforeBlock = nullptr, std::vector<double> jitterMs = {})
    {
        std::thread worker ([&]
        {
            AudioThreads::noteHostCall();
            std::optional<EngineLock::ScopedLockType> held;
            if (blocksFindTheLockFree)
                held.emplace (engine().lock);
            juce::AudioBuffer<float> audio (2, blockSize);
            const auto lengthMs = 1000.0 * blockSize / processor->getSampleRate();
            for (size_t b = 0; b < blocks.size(); ++b)
            {
                const auto jitter = jitterMs.empty() ? 0.0 : jitterMs[b % jitterMs.size()];
                handOvers.clockMs += jitter;
                if (beforeBlock != nullptr)
                    beforeBlock ((int) b);
                auto block = blocks[b];
                processor->processBlock (audio, block);
                handOvers.clockMs += lengthMs - jitter;
                if (head != nullptr && head->playing)
                    head->samplesPlayed += blockSize;
            }
        });
        worker.join();
    }

    // As on an idle machine, the worker holds the engine's lock (it is re-entrant) while it plays,
    // so that no other thread (the bank store's, on a busy machine) holds it when a block makes the
    // host's program change, which would then wait with what follows it.
    bool blocksFindTheLockFree = false;

    // Empty blocks until the condition holds; false when it does not within five seconds. What
    // waited for the engine's lock plays with the first block that finds it free, which need not
    // be the next: the bank store's thread, which waited for it too, may take it first.
    bool playEmptyBlocksUntil (const std::function<bool()>& condition)
    {
        const auto endMs = juce::Time::getMillisecondCounterHiRes() + 5000.0;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounterHiRes() > endMs)
                return false;
            play ({ juce::MidiBuffer() });
        }
        return true;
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

    // Every message is due where its sample puts it, against the first one's, exactly.
    static void expectDueInPlace (const std::vector<HandOverLog::HandedOver>& handed, const std::vector<Played>& expected, int latencyMs)
    {
        ASSERT_EQ (handed.size(), expected.size()) << latencyMs;
        for (size_t i = 0; i < handed.size(); ++i)
        {
            EXPECT_EQ (handed[i].message.getDescription(), expected[i].message.getDescription()) << latencyMs << " ms, #" << i;
            EXPECT_NEAR (handed[i].dueMs - handed[0].dueMs, msOf (expected[i].sample - expected[0].sample), exactMs)
                << latencyMs << " ms, #" << i << " " << expected[i].message.getDescription();
        }
    }

    // Blocks of notes (four unless told), some across a block's end, and the clock's ticks at
    // 120 bpm: every 918.75 samples from the song's start, on the first sample at or after each.
    // At a sample shared with a note the tick leaves first.
    static std::vector<juce::MidiBuffer> notesAndTicks (std::vector<Played>& expected, int blocks = 4)
    {
        std::vector<juce::MidiBuffer> host ((size_t) blocks);
        for (int tick = 0; tick * 918.75 < blocks * blockSize; ++tick)
            expected.push_back ({ juce::MidiMessage::midiClock(), (juce::int64) std::ceil (tick * 918.75) });
        const auto add = [&] (int block, int position, const juce::MidiMessage& m)
        {
            host[(size_t) block].addEvent (m, position);
            expected.push_back ({ m, (juce::int64) block * blockSize + position });
        };
        for (int b = 0; b < blocks; ++b)
        {
            add (b, 0, juce::MidiMessage::noteOn (1, (60 + b) % 128, (juce::uint8) 100));
            add (b, 100, juce::MidiMessage::noteOff (1, (60 + b) % 128));  // 2.3 ms
            if (b + 1 < blocks)
            {
                add (b, 1500, juce::MidiMessage::noteOn (1, (70 + b) % 128, (juce::uint8) 100));
                add (b + 1, 300, juce::MidiMessage::noteOff (1, (70 + b) % 128));  // over the block's end
            }
        }
        std::stable_sort (expected.begin(), expected.end(), [] (auto& a, auto& b) { return a.sample < b.sample; });
        return host;
    }

    // After a pause of the host's calls, which starts the timeline afresh with the latency set, a
    // stopped block that starts the transport at the song's start.
    void standAtTheStart (TavrinAudioProcessor& p, RollingPlayHead& head)
    {
        handOvers.clockMs += 1000.0;
        head.playing = false;
        p.setPlayHead (&head);
        play ({ juce::MidiBuffer() }, &head);
        head.playing = true;
    }

    // A round of playing at the latency given, from the song's start, with an empty log.
    void startRound (TavrinAudioProcessor& p, RollingPlayHead& head, int latencyMs)
    {
        setLatency (latencyMs);
        standAtTheStart (p, head);
        handOvers.clear();
    }

    HandOverLog handOvers;
};

// Clock ticks interleave with the notes at their own samples and move nothing; a note keeps its
// length, also across a block's end.
TEST_F (HostTimeline, ClockAndNotesKeepTheirPlaces)
{
    auto& p = prepare (true);
    for (const int latencyMs : { 0, 30, 250 })
    {
        RollingPlayHead head (120.0, audioRate);
        startRound (p, head, latencyMs);
        std::vector<Played> expected;
        play (notesAndTicks (expected), &head);
        expectDueInPlace (handOvers.inDueOrder (isNoteOrTick), expected, latencyMs);
    }
}

// On the real clock, with the blocks played in a burst as a host catching up plays them: the
// instrument gets every message in the order of its due time, none before it is due, and none
// long after it, however busy the machine. (The bound on lateness is far above what the output's
// thread takes on an idle machine, about a millisecond: it catches a message left behind, not
// the scheduler's jitter.)
TEST_F (HostTimeline, DeliveryFollowsTheDueTimes)
{
    auto& p = prepare (true);
    handOvers.realClock = true;
    for (const int latencyMs : { 0, 30, 250 })
    {
        RollingPlayHead head (120.0, audioRate);
        startRound (p, head, latencyMs);
        ASSERT_TRUE (engine().getOutput().waitUntilDelivered (10000));  // what an earlier round played
        instrument.clearReceived();
        std::vector<Played> expected;
        auto host = notesAndTicks (expected);
        host.emplace_back().addEvent (SimulatedInstrument::marker(), 0);  // after everything before it
        play (host, &head);
        const auto markerDueMs = handOvers.inDueOrder (isMarker).at (0).dueMs;
        auto handed = handOvers.inDueOrder (isNoteOrTick);
        handed.erase (std::find_if (handed.begin(), handed.end(), [&] (auto& h) { return h.dueMs >= markerDueMs; }), handed.end());

        const auto all = instrument.receivedBeforeMarker (10000);
        ASSERT_TRUE (all.has_value()) << "the marker never arrived";
        std::vector<SimulatedInstrument::Received> received;
        for (auto& r : *all)
            if (isNoteOrTick (r.message))
                received.push_back (r);
        ASSERT_EQ (received.size(), handed.size()) << latencyMs;
        for (size_t i = 0; i < received.size(); ++i)
        {
            EXPECT_EQ (received[i].message.getDescription(), handed[i].message.getDescription()) << latencyMs << " ms, #" << i;
            EXPECT_GE (received[i].sentMs, handed[i].dueMs - exactMs) << latencyMs << " ms, #" << i;
            EXPECT_LT (received[i].sentMs, handed[i].dueMs + lateBoundMs) << latencyMs << " ms, #" << i;
        }
    }
}

// A host program change is due after the notes before it and before the notes after it, each at
// its own time.
TEST_F (HostTimeline, ProgramChangesTakeTheirPlaceAmongTheNotes)
{
    prepare (false);
    blocksFindTheLockFree = true;
    for (const int latencyMs : { 0, 30, 250 })
    {
        setLatency (latencyMs);
        handOvers.clockMs += 1000.0;
        handOvers.clear();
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
        expectDueInPlace (handOvers.inDueOrder (isTimed), expected, latencyMs);
        EXPECT_EQ (engine().getProgramLocation().index(), (ProgramLocation { newBank, newProgram }.index()));
        sentUpToMarker();
        EXPECT_EQ (instrument.getCurrentBank(), newBank);
        EXPECT_EQ (instrument.getCurrentProgram(), newProgram);
    }
}

// A host calling its blocks in real time, on time, early or late, with automation set before
// each block: the value is due no later than the block's first note, so the note starts with the
// new sound.
TEST_F (HostTimeline, AutomationBeforeABlockComesBeforeItsFirstNote)
{
    auto& p = prepare (true);
    const auto parameter = engine().nrpnMap.parameterOfNrpn (18);
    for (const int latencyMs : { 0, 30, 250 })
    {
        RollingPlayHead head (120.0, audioRate);
        startRound (p, head, latencyMs);
        constexpr int blocks = 40;
        std::vector<juce::MidiBuffer> host (blocks);
        for (int b = 0; b < blocks; ++b)
        {
            host[(size_t) b].addEvent (juce::MidiMessage::noteOn (1, 40 + b, (juce::uint8) 100), 0);
            host[(size_t) b].addEvent (juce::MidiMessage::noteOff (1, 40 + b), 1000);
        }
        play (host, &head, [&] (int b) { engine().setParameter (parameter, 1 + b); }, { 0.0, 0.0, -1.5, 2.5, 0.3, -3.0, 1.0 });

        const auto handed = handOvers.inDueOrder ([] (const juce::MidiMessage& m)
                                                  { return m.isNoteOn() || (m.isController() && m.getControllerNumber() == 38); });
        ASSERT_EQ (handed.size(), (size_t) blocks * 2) << latencyMs;
        for (int b = 0; b < blocks; ++b)
        {
            const auto& value = handed[(size_t) b * 2].message;
            const auto& note = handed[(size_t) b * 2 + 1].message;
            EXPECT_TRUE (value.isController() && value.getControllerValue() == 1 + b) << latencyMs << " ms, block " << b << ": " << value.getDescription();
            EXPECT_TRUE (note.isNoteOn() && note.getNoteNumber() == 40 + b) << latencyMs << " ms, block " << b << ": " << note.getDescription();
        }
    }
}

// While another thread holds the engine's lock, a host program change cannot be made; what the
// host sends after it waits with it and keeps its time: the automation lands on the new program,
// in the plug-in's edit buffer and on the instrument alike, and a note keeps its length.
TEST_F (HostTimeline, WhatWaitsBehindAProgramChangeKeepsItsTime)
{
    prepare (false);
    const auto parameter = engine().nrpnMap.parameterOfNrpn (18);
    for (const int latencyMs : { 0, 30, 250 })
    {
        setLatency (latencyMs);
        handOvers.clockMs += 1000.0;
        play ({ juce::MidiBuffer() });
        const auto from = engine().getProgramLocation();
        const ProgramLocation to { from.bank, (from.program + 7) % 99 };
        const int value = [&] { const EngineLock::ScopedLockType sl (engine().lock);
                                return (engine().banks[to.bank].getProgram (to.program)[parameter] + 1) & 0x7f; }();
        handOvers.clear();
        {
            LockHolder holder (engine().lock);
            std::vector<juce::MidiBuffer> host (2);
            host[0].addEvent (juce::MidiMessage::programChange (1, to.program), 100);
            host[1].addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            host[1].addEvent (juce::MidiMessage::noteOff (1, 60), 2000);  // 45.4 ms
            play (host, nullptr, [&] (int b) { if (b == 1) engine().setParameter (parameter, value); });
            ASSERT_TRUE (holder.releaseInTime());
        }
        ASSERT_TRUE (playEmptyBlocksUntil ([&] { return engine().getProgramLocation().index() == to.index(); })) << latencyMs;

        const auto handed = handOvers.inDueOrder (isTimed);
        std::vector<Played> expected {
            { juce::MidiMessage::controllerEvent (engine().midiChannel, 32, to.bank), 100 },
            { juce::MidiMessage::programChange (engine().midiChannel, to.program), 100 } };
        const int channel = engine().midiChannel;
        for (const auto& [controller, byte] : { std::pair { 99, 0 }, std::pair { 98, 18 }, std::pair { 6, value >> 7 }, std::pair { 38, value & 0x7f } })
            expected.push_back ({ juce::MidiMessage::controllerEvent (channel, controller, byte), blockSize });
        expected.push_back ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), blockSize });
        expected.push_back ({ juce::MidiMessage::noteOff (1, 60), blockSize + 2000 });
        expectDueInPlace (handed, expected, latencyMs);

        sentUpToMarker();
        EXPECT_EQ (engine().getProgramLocation().index(), to.index()) << latencyMs;
        EXPECT_EQ (editByte (parameter), value) << latencyMs;
        EXPECT_EQ (instrument.getCurrentProgram(), to.program) << latencyMs;
        EXPECT_EQ (instrument.getEditBuffer()[parameter], value) << latencyMs;
    }
}

// After an offline render, whose blocks take no time on the timeline however long it lasts, or a
// pause of the host's calls shorter than the latency, real-time playing has the whole latency
// ahead of it again: a host that is then late by less than the latency moves nothing.
TEST_F (HostTimeline, AfterAPauseOrAnOfflineRenderPlayingHasTheWholeLatencyAhead)
{
    auto& p = prepare (false);
    constexpr int latencyMs = 250;
    setLatency (latencyMs);
    const std::pair<const char*, std::function<void()>> breaks[] = {
        { "an offline render as long as the latency", [&]
          {
              p.setNonRealtime (true);
              play (std::vector<juce::MidiBuffer> (5));
              p.setNonRealtime (false);
          } },
        { "a pause of two thirds of the latency", [&] { handOvers.clockMs += latencyMs * 2.0 / 3.0; } },
    };
    for (const auto& [what, pause] : breaks)
    {
        handOvers.clockMs += 1000.0;
        play ({ juce::MidiBuffer() });
        pause();

        handOvers.clear();
        const auto calledMs = handOvers.clockMs;
        std::vector<juce::MidiBuffer> blocks (2);
        blocks[0].addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        blocks[1].addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        play (blocks, nullptr, nullptr, { 0.0, 100.0 });  // the second block 100 ms late
        const auto notes = handOvers.inDueOrder (isNoteOrTick);
        ASSERT_EQ (notes.size(), 2u) << what;
        EXPECT_GE (notes[0].dueMs - calledMs, (double) latencyMs) << what;
        // The late call draws the timeline by its small step at most.
        EXPECT_NEAR (notes[1].dueMs - notes[0].dueMs, blockMs, blockMs * AudioBlockTimeline::catchUpPerBlock + exactMs) << what;
    }
}

// The latency changed while the host plays on without stopping: the timeline runs at most
// AudioBlockTimeline::latencyChangeRate faster or slower than real time until it sits at the new
// latency, which it does within 2 s of playing; meanwhile no tick interval and no note length
// stretches or shrinks by more than that, and nothing changes its order.
TEST_F (HostTimeline, ALatencyChangeWhilePlayingArrivesWithinTwoSecondsInOrder)
{
    auto& p = prepare (true);
    constexpr double most = AudioBlockTimeline::latencyChangeRate;
    constexpr int changeBlock = 3;
    const int blocks = changeBlock + (int) std::ceil (2000.0 / blockMs) + 3;
    for (const auto& [from, to] : latencyChanges)
    {
        RollingPlayHead head (120.0, audioRate);
        startRound (p, head, from);
        std::vector<Played> expected;
        auto host = notesAndTicks (expected, blocks);
        std::vector<double> calledMs;
        play (host, &head, [&] (int b)
        {
            calledMs.push_back (handOvers.clockMs);
            if (b == changeBlock)
                setLatency (to);
        });

        const auto handed = handOvers.inDueOrder (isNoteOrTick);
        ASSERT_EQ (handed.size(), expected.size()) << from << " to " << to;
        for (size_t i = 0; i < handed.size(); ++i)
        {
            const auto block = (size_t) (expected[i].sample / blockSize);
            const auto where = juce::String (from) + " to " + juce::String (to) + " ms, block " + juce::String ((int) block)
                             + ", #" + juce::String ((int) i) + " " + expected[i].message.getDescription();
            ASSERT_EQ (handed[i].message.getDescription(), expected[i].message.getDescription()) << where << ": out of order";
            if (i > 0)
            {
                const auto intervalMs = handed[i].dueMs - handed[i - 1].dueMs, realMs = msOf (expected[i].sample - expected[i - 1].sample);
                EXPECT_GE (intervalMs, realMs * (1.0 - most) - exactMs) << where;
                EXPECT_LE (intervalMs, realMs * (1.0 + most) + exactMs) << where;
            }
            const auto inPlaceMs = calledMs[block] + leadMs + msOf (expected[i].sample % blockSize);
            if (block < (size_t) changeBlock)
            {
                EXPECT_NEAR (handed[i].dueMs, inPlaceMs + from, exactMs) << where;
            }
            else if (calledMs[block] >= calledMs[changeBlock] + 2000.0)
            {
                EXPECT_NEAR (handed[i].dueMs, inPlaceMs + to, exactMs) << where << ": 2 s after the change";
            }
        }
    }
}

// The latency is raised while the host plays, and the host sets a value on the message thread
// meanwhile, whose value goes out where the timeline stands: within 2 s of the change the notes
// and ticks are due at the new latency, none out of its order.
TEST_F (HostTimeline, ALatencyRaisedWhileTheMessageThreadAutomatesIsHeardAsSet)
{
    auto& p = prepare (true);
    constexpr int from = 20, to = 500, changeBlock = 3;
    const int blocks = changeBlock + (int) std::ceil (3000.0 / blockMs);
    const auto parameter = engine().nrpnMap.parameterOfNrpn (18);
    RollingPlayHead head (120.0, audioRate);
    startRound (p, head, from);
    std::vector<Played> expected;
    const auto host = notesAndTicks (expected, blocks);
    std::vector<double> calledMs;
    const auto playBlocks = [&] (int first, int end)
    {
        play ({ host.begin() + first, host.begin() + end }, &head, [&] (int) { calledMs.push_back (handOvers.clockMs); });
    };
    playBlocks (0, changeBlock);
    setLatency (to);
    engine().setParameter (parameter, 5);  // on the message thread
    playBlocks (changeBlock, blocks);

    const auto handed = handOvers.inDueOrder (isNoteOrTick);
    ASSERT_EQ (handed.size(), expected.size());
    for (size_t i = 0; i < handed.size(); ++i)
    {
        const auto block = (size_t) (expected[i].sample / blockSize);
        const auto where = "block " + juce::String ((int) block) + ", #" + juce::String ((int) i) + " " + expected[i].message.getDescription();
        ASSERT_EQ (handed[i].message.getDescription(), expected[i].message.getDescription()) << where << ": out of order";
        if (calledMs[block] >= calledMs[changeBlock] + 2000.0)
        {
            EXPECT_NEAR (handed[i].dueMs - calledMs[block] - leadMs - msOf (expected[i].sample % blockSize), (double) to, exactMs) << where;
        }
    }
}

// The host calls a block late, by less than half the latency: the timeline plays on from where it
// stood, the latency it ate not put back. A value the message thread sets meanwhile falls there
// too, so the blocks after it keep their places: each moves later only by the small step with
// which a block draws the timeline towards the calls, not by the time the host was late.
TEST_F (HostTimeline, AValueSetWhileTheHostCallsLateMovesNoBlockLater)
{
    auto& p = prepare (true);
    constexpr int latencyMs = 150, lateBlock = 4;
    RollingPlayHead head (120.0, audioRate);
    startRound (p, head, latencyMs);
    std::vector<Played> expected;
    const auto host = notesAndTicks (expected, 2 * lateBlock);
    play ({ host.begin(), host.begin() + lateBlock }, &head);
    handOvers.clockMs += 0.4 * latencyMs;
    engine().setParameter (engine().nrpnMap.parameterOfNrpn (18), 5);
    play ({ host.begin() + lateBlock, host.end() }, &head);
    const auto handed = handOvers.inDueOrder (isNoteOrTick);
    ASSERT_EQ (handed.size(), expected.size());
    for (size_t i = 0; i < handed.size(); ++i)
    {
        const auto block = expected[i].sample / blockSize;
        const auto movedMs = handed[i].dueMs - handed[0].dueMs - msOf (expected[i].sample - expected[0].sample);
        EXPECT_GE (movedMs, -exactMs) << "#" << i << " " << expected[i].message.getDescription();
        EXPECT_LE (movedMs, (double) block * AudioBlockTimeline::catchUpPerBlock * blockMs + exactMs) << "block " << block << ", #" << i << " " << expected[i].message.getDescription();
    }
}

// A host program change finds the engine's lock held by another thread for as long as the host
// plays on (0.6 s, 1.5 s). What waited with it, notes and ticks alike, plays at its own spacing
// once the lock is free, in its order with what the host plays after it; and that is back at the
// set latency within 2 s, no two of the host's messages made one instant on the way.
TEST_F (HostTimeline, AWaitForTheLockLeavesNoLastingDelay)
{
    auto& p = prepare (true);
    constexpr int latencyMs = 20;
    for (const double waitMs : { 600.0, 1500.0 })
    {
        RollingPlayHead head (120.0, audioRate);
        startRound (p, head, latencyMs);
        const auto from = engine().getProgramLocation();
        const ProgramLocation to { from.bank, (from.program + 7) % 99 };
        const int waitBlocks = (int) std::ceil (waitMs / blockMs), blocks = waitBlocks + (int) std::ceil (3000.0 / blockMs);
        std::vector<Played> expected;
        auto host = notesAndTicks (expected, blocks);
        // After the block's first note-on, which leaves before the program change finds the lock held.
        host[0].addEvent (juce::MidiMessage::programChange (1, to.program), 0);
        const auto firstNote = std::find_if (expected.begin(), expected.end(), [] (auto& e) { return e.message.isNoteOn(); });
        const auto selection = expected.insert (firstNote + 1, { { juce::MidiMessage::controllerEvent (engine().midiChannel, 32, to.bank), 0 },
                                                                 { juce::MidiMessage::programChange (engine().midiChannel, to.program), 0 } });
        const auto firstWaiting = (size_t) std::distance (expected.begin(), selection);
        std::vector<double> calledMs;
        const auto noteCall = [&] (int) { calledMs.push_back (handOvers.clockMs); };
        {
            LockHolder holder (engine().lock);
            play ({ host.begin(), host.begin() + waitBlocks }, &head, noteCall);
            ASSERT_TRUE (holder.releaseInTime());
        }
        blocksFindTheLockFree = true;
        play ({ host.begin() + waitBlocks, host.end() }, &head, noteCall);
        blocksFindTheLockFree = false;
        EXPECT_EQ (engine().getProgramLocation().index(), to.index());

        const auto handed = handOvers.inDueOrder (isTimed);
        ASSERT_EQ (handed.size(), expected.size()) << waitMs;
        const auto releasedMs = calledMs[(size_t) waitBlocks];
        for (size_t i = 0; i < handed.size(); ++i)
        {
            const auto block = (size_t) (expected[i].sample / blockSize);
            const auto where = juce::String (waitMs) + " ms wait, block " + juce::String ((int) block) + ", #" + juce::String ((int) i)
                             + " " + expected[i].message.getDescription();
            ASSERT_EQ (handed[i].message.getDescription(), expected[i].message.getDescription()) << where << ": out of order";
            if (i > firstWaiting && block < (size_t) waitBlocks)
            {
                EXPECT_NEAR (handed[i].dueMs - handed[firstWaiting].dueMs, msOf (expected[i].sample), exactMs) << where << ": not at its own spacing";
            }
            if (i > 0 && expected[i].sample > expected[i - 1].sample)
            {
                EXPECT_GT (handed[i].dueMs, handed[i - 1].dueMs) << where << ": made one instant with the one before";
            }
            if (calledMs[block] >= releasedMs + 2000.0)
            {
                EXPECT_NEAR (handed[i].dueMs - calledMs[block] - leadMs - msOf (expected[i].sample % blockSize), (double) latencyMs, exactMs) << where;
            }
        }
    }
}

// After a latency change the host stops for a while, calling its blocks meanwhile as most hosts
// do, and plays again: the first note is due at exactly the new latency, however far the
// timeline had come towards it while stopped.
TEST_F (HostTimeline, ATransportStartPlaysAtTheNewLatencyExactly)
{
    auto& p = prepare (true);
    for (const auto& [from, to] : latencyChanges)
    {
        RollingPlayHead head (120.0, audioRate);
        startRound (p, head, from);
        std::vector<Played> played;
        play (notesAndTicks (played), &head);
        setLatency (to);
        head.playing = false;
        play (std::vector<juce::MidiBuffer> ((size_t) std::ceil (1200.0 / blockMs)), &head);  // stopped for 1.2 s

        head.playing = true;
        handOvers.clear();
        const auto startedMs = handOvers.clockMs;
        std::vector<juce::MidiBuffer> first (1);
        first[0].addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        first[0].addEvent (juce::MidiMessage::noteOff (1, 60), 100);
        play (first, &head);
        const auto notes = handOvers.inDueOrder ([] (auto& m) { return m.isNoteOnOrOff(); });
        ASSERT_EQ (notes.size(), 2u) << from << " to " << to;
        EXPECT_NEAR (notes[0].dueMs, startedMs + leadMs + to, exactMs) << from << " to " << to;
    }
}

// The host prepares to play at another sample rate, which has a latency setting of its own, and
// calls its blocks at once: the first block is due at exactly that rate's latency.
TEST_F (HostTimeline, AfterPrepareToPlayTheFirstBlockPlaysAtTheNewRatesLatency)
{
    auto& p = prepare (false);
    // Each rate with the index of its latency setting.
    struct Rate { double hz; int index; };
    constexpr Rate r44 { 44100.0, 0 }, r48 { 48000.0, 1 }, r96 { 96000.0, 3 };
    struct Case { Rate from; int fromLatencyMs; Rate to; int toLatencyMs; };
    const Case cases[] = { { r44, 250, r48, 20 }, { r48, 20, r44, 250 }, { r44, 0, r96, 1000 }, { r96, 1000, r44, 0 } };
    const auto prepareAt = [&] (double hz)
    {
        p.setRateAndBufferSizeDetails (hz, blockSize);
        p.prepareToPlay (hz, blockSize);
    };
    for (const auto& c : cases)
    {
        const auto what = juce::String (c.from.hz) + " Hz at " + juce::String (c.fromLatencyMs) + " ms to "
                        + juce::String (c.to.hz) + " Hz at " + juce::String (c.toLatencyMs) + " ms";
        juce::Array<int> delays;
        delays.insertMultiple (0, 0, 7);
        delays.set (c.from.index, c.fromLatencyMs);
        delays.set (c.to.index, c.toLatencyMs);
        engine().storeSyncSettings (0, delays);
        prepareAt (c.from.hz);
        handOvers.clockMs += 2000.0;  // past everything handed out before
        play (std::vector<juce::MidiBuffer> (4));

        prepareAt (c.to.hz);
        handOvers.clear();
        const auto calledMs = handOvers.clockMs;
        std::vector<juce::MidiBuffer> first (1);
        first[0].addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        first[0].addEvent (juce::MidiMessage::noteOff (1, 60), 100);
        play (first);
        const auto notes = handOvers.inDueOrder ([] (auto& m) { return m.isNoteOnOrOff(); });
        ASSERT_EQ (notes.size(), 2u) << what;
        EXPECT_NEAR (notes[0].dueMs, calledMs + leadMs + c.toLatencyMs, exactMs) << what;
    }
}

// A host that sends a flood of notes with a program change while another thread holds the
// engine's lock: nothing plays out of turn. Whatever the output gives up goes whole, a note-on
// with its note-off, and no note-off of a note that sounds is ever given up, so no note is left
// sounding.
TEST_F (HostTimeline, AFloodOfNotesWhileTheLockIsHeldNeverPlaysOutOfTurn)
{
    prepare (false);
    const auto to = (engine().getProgramLocation().program + 3) % 99;
    play ({ juce::MidiBuffer() });
    handOvers.clear();
    {
        LockHolder holder (engine().lock);
        // Overlapping notes, so that wherever the room runs out, a note sounds.
        constexpr int blocks = 40, notesPerBlock = 500;
        std::vector<juce::MidiBuffer> host (blocks);
        host[0].addEvent (juce::MidiMessage::programChange (1, to), 0);
        int note = 0;
        for (auto& block : host)
            for (int i = 0; i < notesPerBlock; ++i, ++note)
            {
                block.addEvent (juce::MidiMessage::noteOn (1 + note % 3, note % 128, (juce::uint8) 100), i * 4 + 1);
                if (note > 0)
                    block.addEvent (juce::MidiMessage::noteOff (1 + (note + 2) % 3, (note + 127) % 128), i * 4 + 2);
            }
        host.back().addEvent (juce::MidiMessage::noteOff (1 + (note + 2) % 3, (note + 127) % 128), blockSize - 1);
        play (host);
        ASSERT_TRUE (holder.releaseInTime());
    }
    ASSERT_TRUE (playEmptyBlocksUntil ([&] { return engine().getProgramLocation().program == to; }));

    std::map<int, bool> sounding;  // by channel x 128 + key
    int notesOn = 0;
    for (auto& h : handOvers.inDueOrder ([] (auto& m) { return m.isNoteOnOrOff(); }))
    {
        const auto key = h.message.getChannel() * 128 + h.message.getNoteNumber();
        ASSERT_NE (sounding[key], h.message.isNoteOn()) << h.message.getDescription() << " out of turn";
        sounding[key] = h.message.isNoteOn();
        notesOn += h.message.isNoteOn() ? 1 : 0;
    }
    for (auto& [key, on] : sounding)
        EXPECT_FALSE (on) << "channel " << key / 128 << " key " << key % 128 << " left sounding";
    EXPECT_GT (notesOn, 1000);
    EXPECT_EQ (engine().getProgramLocation().program, to);
}

// While another thread holds the engine's lock, a host program change cannot be made; what the
// host sends after it waits with it, so the automation after it lands on the new program, in the
// plug-in's edit buffer and on the instrument alike.
TEST_F (HostTimeline, AutomationAfterAWaitingProgramChangeLandsOnTheNewProgram)
{
    prepare (false);
    handOvers.realClock = true;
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
            play (host);
            play ({ juce::MidiBuffer() }, nullptr, [&] (int) { engine().setParameter (parameter, value); });  // host automation before the next block
            ASSERT_TRUE (holder.releaseInTime());
        }
        ASSERT_TRUE (playEmptyBlocksUntil ([&] { return engine().getProgramLocation().index() == to.index(); })) << latencyMs;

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
    handOvers.realClock = true;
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
                engine().takePanelValue (panelParameter, value, true);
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
}
