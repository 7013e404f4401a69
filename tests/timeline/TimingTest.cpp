// Rule 1 (timing): a message of the host's playing is due at its block's time plus its sample
// position plus the latency in effect, and no wait and no render adds lasting delay or makes
// two of the host's messages that were apart one instant. Nothing is due more than 1 s ahead of
// the host's calls; an offline-rendered block takes no time, so real-time playing afterwards
// waits behind none of what it sent. Timed where the simulated instrument receives each message
// (when it left the output device) against when the host called its block, on the real clock,
// with an allowance for an output thread that a busy machine runs late.
#include "tests/plugin/WayFixture.h"
#include <algorithm>

class Timing : public WayFixture
{
public:
    static constexpr int latencyMs = 20;
    static constexpr double blockMs = 1000.0 * blockSize / audioRate;
    // How much later than due a busy machine may let the output deliver a message.
    static constexpr double deliveryAllowanceMs = 50.0;

protected:
    // A fresh processor whose audio hardware starts calling with the first block played.
    TavrinAudioProcessor& prepare (int latency)
    {
        nextCallMs = 0.0;
        return WayFixture::prepare (latency);
    }

    static double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

    // The host's notes over `seconds` of blocks: a note every 100 ms, 50 ms long, keys from firstKey.
    static std::vector<juce::MidiBuffer> notesFor (double seconds, int firstKey)
    {
        std::vector<juce::MidiBuffer> blocks ((size_t) std::ceil (seconds * 1000.0 / blockMs));
        const auto place = [&] (double atMs, const juce::MidiMessage& m)
        {
            const auto sample = (juce::int64) (atMs * audioRate / 1000.0);
            if (const auto block = (size_t) (sample / blockSize); block < blocks.size())
                blocks[block].addEvent (m, (int) (sample % blockSize));
        };
        for (int n = 0; n * 100.0 + 50.0 < seconds * 1000.0; ++n)
        {
            place (n * 100.0 + 5.0, juce::MidiMessage::noteOn (1, firstKey + n, (juce::uint8) 100));
            place (n * 100.0 + 55.0, juce::MidiMessage::noteOff (1, firstKey + n));
        }
        return blocks;
    }

    // Blocks on a worker, called at the pace of the audio hardware, whose clock goes on from the
    // blocks before unless the host stopped calling for a while (bypassed, or as fast as they go
    // while the host renders offline). Returns when each was called.
    std::vector<double> play (const std::vector<juce::MidiBuffer>& blocks, bool bypassed = false, bool inRealTime = true)
    {
        std::vector<double> calledMs;
        onWorker ([&]
        {
            for (const auto& block : blocks)
            {
                if (inRealTime)
                {
                    if (nowMs() > nextCallMs + blockMs)
                        nextCallMs = nowMs();
                    while (nowMs() < nextCallMs)
                        juce::Thread::sleep (1);
                    nextCallMs += blockMs;
                }
                calledMs.push_back (nowMs());
                bypassed ? playBypassedBlock (block) : playBlock (block);
            }
        });
        return calledMs;
    }

    // An offline render of blocks with controller data: a controller in the host's MIDI, spread
    // over each block, and the host's automation of a parameter before each.
    void renderOffline (int numBlocks)
    {
        const auto parameter = way::parameterOfNrpn (*processor, 19);
        processor->setNonRealtime (true);
        onWorker ([&]
        {
            for (int b = 0; b < numBlocks; ++b)
            {
                juce::MidiBuffer block;
                for (const int position : { 0, blockSize / 2, blockSize - 1 })
                    block.addEvent (juce::MidiMessage::controllerEvent (1, 74, (b + position) % 128), position);
                way::hostSets (*processor, parameter, b % 100);
                playBlock (block);
            }
        });
        processor->setNonRealtime (false);
    }

    // The host plays notes in real time, then a marker; checks when each reached the instrument
    // against its block's call, and that together they keep the span their calls give them.
    void expectTheNotesDueAtTheLatency (const std::string& after)
    {
        auto blocks = notesFor (1.2, 40);
        blocks.emplace_back().addEvent (SimulatedInstrument::marker(), 0);
        const auto calledMs = play (blocks);
        const auto received = instrument.receivedBeforeMarker (15000);
        ASSERT_TRUE (received.has_value()) << "rule 1 (timing), " << after << ": the host's notes were not delivered within 15 s";

        // Each note's due time by the rule, and when it left for the instrument, in the order played.
        struct Note { juce::MidiMessage message; double dueMs, sentMs; };
        std::vector<Note> notes;
        for (size_t b = 0; b + 1 < blocks.size(); ++b)
            for (const auto event : blocks[b])
            {
                const auto m = event.getMessage();
                const auto r = std::find_if (received->begin(), received->end(), [&] (auto& r)
                                             { return r.message.isNoteOnOrOff() && r.message.isNoteOn() == m.isNoteOn() && r.message.getNoteNumber() == m.getNoteNumber(); });
                ASSERT_NE (r, received->end()) << "rule 1 (timing), " << after << ": " << m.getDescription() << " never reached the instrument";
                const auto positionMs = 1000.0 * event.samplePosition / audioRate;
                notes.push_back ({ m, calledMs[b] + positionMs + latencyMs, r->sentMs });
            }

        const auto latest = std::max_element (notes.begin(), notes.end(), [] (auto& a, auto& b) { return a.sentMs - a.dueMs < b.sentMs - b.dueMs; });
        EXPECT_LE (latest->sentMs - latest->dueMs, deliveryAllowanceMs)
            << "rule 1 (timing), " << after << ": the first note reached the instrument " << notes.front().sentMs - notes.front().dueMs + latencyMs
            << " ms after its block's call plus its place in the block, the latest " << latest->message.getDescription() << " "
            << latest->sentMs - latest->dueMs + latencyMs << " ms, at a latency of " << latencyMs << " ms";

        const auto dueSpanMs = notes.back().dueMs - notes.front().dueMs, sentSpanMs = notes.back().sentMs - notes.front().sentMs;
        EXPECT_GE (sentSpanMs, dueSpanMs - deliveryAllowanceMs)
            << "rule 1 (timing), " << after << ": notes due over " << dueSpanMs << " ms reached the instrument within " << sentSpanMs << " ms";
    }

    double nextCallMs = 0.0;  // when the audio hardware asks for the next block
};

// Real-time playing after two ways of holding it up. A wait: the host's Program Change finds the
// engine's lock taken for 1.5 s while the host plays on, and the host bypasses the plug-in, the
// lock coming free during the bypass. An offline render of 400 blocks (4.6 s of music) with
// controller data. Afterwards nothing sounds that the host's next notes must follow.
TEST_F (Timing, RealTimePlayingAfterAWaitAndABypassOrARenderIsDueAtItsLatencyUnsqueezed)
{
    const std::pair<const char*, std::function<void()>> holdUps[] = {
        { "after a 1.5 s wait for the engine's lock and a bypass", [this]
          {
              {
                  way::AnotherThreadHoldsTheEnginesLock held (*processor);
                  auto waiting = notesFor (1.5, 60);
                  waiting.front().addEvent (juce::MidiMessage::programChange (1, 12), 0);
                  play (waiting);
                  play ({ juce::MidiBuffer() }, true);
                  ASSERT_TRUE (held.releaseInTime());
              }
              play (std::vector<juce::MidiBuffer> (30), true);
          } },
        { "after an offline render of 400 blocks with controller data", [this] { renderOffline (400); } },
    };
    for (const auto& [after, holdUp] : holdUps)
    {
        SCOPED_TRACE (after);
        prepare (latencyMs);
        play (notesFor (0.35, 30));
        holdUp();
        expectTheNotesDueAtTheLatency (after);
    }
}

// The panel's Program Change chosen after an offline render with controller data comes after
// what the render sent, which was due as it was handed over: it reaches the instrument at once,
// and in any case within the second the host's playing may run ahead of its calls.
TEST_F (Timing, APanelProgramChangeAfterAnOfflineRenderWaitsForNothing)
{
    prepare (latencyMs);
    play (notesFor (0.35, 30));
    renderOffline (400);
    const ProgramLocation chosen { 0, 21 };
    const auto chosenMs = nowMs();
    way::panelChoosesProgram (*processor, chosen);
    const auto isTheChoice = [&] (const SimulatedInstrument::Received& r) { return r.message.isProgramChange() && r.message.getProgramChangeNumber() == chosen.program; };
    ASSERT_TRUE (eventually ([&] { const auto all = instrument.getReceived(); return std::any_of (all.begin(), all.end(), isTheChoice); }, 15000))
        << "rule 1 (timing): the panel's Program Change did not reach the instrument within 15 s";
    const auto all = instrument.getReceived();
    const auto waitedMs = std::find_if (all.begin(), all.end(), isTheChoice)->sentMs - chosenMs;
    EXPECT_LE (waitedMs, 1000.0 + deliveryAllowanceMs) << "rule 1 (timing): the panel's Program Change waited " << waitedMs << " ms after the render";
}
