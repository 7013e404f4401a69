#include "tests/timeline/TimingRule.h"
#include <gtest/gtest.h>

// The timing oracle itself, on hand-made blocks: it must allow what the rule allows and catch
// what it forbids, with its own numbers.

using namespace randomSession;

namespace
{
constexpr int latencyMs = 150;
constexpr double longBlockMs = 11.6, shortBlockMs = 1.45;

// A note-off of the host's at offsetMs into a block.
TimingRule::Played noteOff (int key, double offsetMs) { return { noteOffId (1, key, 1), offsetMs }; }
HandOverLog::HandedOver handedNoteOff (int key, double dueMs) { return { juce::MidiMessage::noteOff (1, key, (juce::uint8) 1), dueMs }; }

// A long block called at 998 ms hands over a note-off due earlierDueMs, at its own time. The host
// prepares for shorter blocks and calls the next at 1000 ms, before the long one's end: its two
// note-offs, 1.04 ms apart, are handed over 0.39 ms apart (a glide back to the latency).
std::string judgeFreshBlockAfter (double earlierDueMs)
{
    Verdict verdict (false);
    TimingRule rule (verdict);
    const auto earlierOffsetMs = earlierDueMs - 998.0 - latencyMs;
    rule.blockPlayed ({ 998.0, 998.1, longBlockMs, latencyMs, false }, { noteOff (60, earlierOffsetMs) }, { handedNoteOff (60, earlierDueMs) }, 1);
    rule.startsAfresh (999.0, latencyMs);
    const auto zeroMs = std::max (1000.0 + latencyMs, earlierDueMs);
    rule.blockPlayed ({ 1000.0, 1000.1, shortBlockMs, latencyMs, false }, { noteOff (61, 0.09), noteOff (62, 1.13) },
                      { handedNoteOff (61, zeroMs + 0.09 * 0.375), handedNoteOff (62, zeroMs + 1.13 * 0.375) }, 2);
    rule.checkIntervals();
    return verdict.text();
}
}

// A block that starts afresh behind what was sent earlier comes after it and glides back to the
// latency set, however little it was behind (here less than the 2 ms due times are judged to);
// where nothing earlier stood in its way, its intervals are exact.
TEST (TimingRule, AFreshStartBehindAMessageSentEarlierMayGlideBackHoweverLittleItFellBehind)
{
    struct Case { const char* what; double earlierDueMs; bool allowed; };
    const Case cases[] {
        { "behind by 1.99 ms", 1000.0 + latencyMs + 1.99, true },
        { "behind by 0.3 ms", 1000.0 + latencyMs + 0.3, true },
        { "nothing earlier in its way", 1000.0 + latencyMs - 1.0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (c.allowed, judgeFreshBlockAfter (c.earlierDueMs).empty()) << judgeFreshBlockAfter (c.earlierDueMs);
    }
}
