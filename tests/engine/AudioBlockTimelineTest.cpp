#include "engine/AudioBlockTimeline.h"
#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 480;  // 10 ms
constexpr double blockMs = 10.0;
constexpr double stepMs = blockMs * AudioBlockTimeline::catchUpPerBlock;

// Where position 0 of the second of two blocks falls, the blocks called at the times given (the
// first sends nothing, which would hold the second back: see the last test).
double secondBlockStart (double firstCallMs, double secondCallMs, int latencyMs = 0)
{
    AudioBlockTimeline timeline;
    timeline.beginBlock (firstCallMs, block, rate, latencyMs);
    timeline.beginBlock (secondCallMs, block, rate, latencyMs);
    return timeline.dueAt (0);
}
}

// How a block is placed against the one before it, by when the host calls it.
TEST (AudioBlockTimeline, ABlockStartsWhereThePreviousEndedUnlessTheHostIsLateOrFarAhead)
{
    struct Case { const char* what; double firstCallMs, secondCallMs; int latencyMs; double expectedStartMs; };
    const Case cases[] = {
        { "called at once after the first (a burst)", 1000.0, 1000.1, 0, 1010.0 - stepMs },
        { "called exactly on time", 1000.0, 1010.0, 0, 1010.0 },
        { "called late: starts now", 1000.0, 1030.0, 0, 1030.0 },
        { "called late by less than the latency: no gap, drawn back towards it", 1000.0, 1013.0, 30, 1040.0 + stepMs },
        { "called late by more than the latency: starts now, with the latency", 1000.0, 1050.0, 30, 1080.0 },
        { "paused for more than half the latency: starts now, with the latency ahead again", 1000.0, 1026.0, 30, 1056.0 },
        { "more than a second ahead of the calls (faster than real time): starts now", 2200.0, 1000.0, 0, 1000.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (secondBlockStart (c.firstCallMs, c.secondCallMs, c.latencyMs), c.expectedStartMs, 1.0e-9) << c.what;

    // With a lead (the output's time to find a message), a block starts no sooner than that.
    AudioBlockTimeline led (1.0);
    led.beginBlock (1000.0, block, rate, 0);
    EXPECT_DOUBLE_EQ (led.dueAt (0), 1001.0);
    led.beginBlock (1005.0, block, rate, 0);
    EXPECT_DOUBLE_EQ (led.dueAt (0), 1011.0 - stepMs);
    led.beginBlock (1030.0, block, rate, 0);
    EXPECT_DOUBLE_EQ (led.dueAt (0), 1031.0);
}

TEST (AudioBlockTimeline, PositionsAndLatencyAddToTheStart)
{
    AudioBlockTimeline timeline;
    timeline.beginBlock (500.0, block, rate, 30);
    EXPECT_DOUBLE_EQ (timeline.dueAt (0), 530.0);
    EXPECT_DOUBLE_EQ (timeline.dueAt (240), 535.0);
    // A block's messages come in any order of their positions: an early one after a later one
    // keeps its own time.
    EXPECT_DOUBLE_EQ (timeline.dueAt (480), 540.0);
    EXPECT_DOUBLE_EQ (timeline.dueAt (48), 531.0);
}

// Automation set before a block is due with that block's first event, never after it (the
// output keeps equal times in the order handed over), however the host paces its calls.
TEST (AudioBlockTimeline, AutomationBeforeABlockIsDueNoLaterThanItsFirstEvent)
{
    struct Case { const char* what; double automationMs, blockCallMs; int latencyMs; };
    const Case cases[] = {
        { "real time: block called when the one before has played", 1009.0, 1010.0, 0 },
        { "a burst: called at once", 1000.2, 1000.3, 0 },
        { "a burst with latency", 1000.2, 1000.3, 250 },
        { "jitter: called 2 ms early", 1007.5, 1008.0, 30 },
        { "jitter: called 2 ms late", 1011.5, 1012.0, 30 },
        { "late beyond the latency", 1040.0, 1045.0, 0 },
    };
    for (const auto& c : cases)
    {
        AudioBlockTimeline timeline (1.0);
        timeline.beginBlock (1000.0, block, rate, c.latencyMs);
        const auto lastOfFirstBlock = timeline.dueAt (block - 1);
        const auto automation = timeline.dueBeforeNextBlock (c.automationMs, c.latencyMs);
        timeline.beginBlock (c.blockCallMs, block, rate, c.latencyMs);
        const auto firstEvent = timeline.dueAt (0);
        EXPECT_GE (automation, lastOfFirstBlock) << c.what;
        EXPECT_LE (automation, firstEvent) << c.what;
        EXPECT_GE (automation, c.automationMs + 1.0) << c.what << ": never due before it is handed over";
    }
}

// A latency changed while the host plays on: the timeline runs at most latencyChangeRate faster
// or slower than real time, so that no interval between two messages stretches or shrinks by
// more than that and none changes its order, and within 2 s of playing it sits at the new
// latency, exactly. The largest change of the setting's range (0 to 1000 ms) included.
TEST (AudioBlockTimeline, ALatencyChangeArrivesWithinTwoSecondsOfPlayingInOrder)
{
    constexpr double sampleMs = 1000.0 / rate, most = AudioBlockTimeline::latencyChangeRate;
    for (const auto [from, to] : { std::pair { 250, 20 }, std::pair { 20, 250 }, std::pair { 0, 1000 }, std::pair { 1000, 0 } })
    {
        AudioBlockTimeline timeline (1.0);
        double nowMs = 1000.0;
        timeline.beginBlock (nowMs, block, rate, from);
        EXPECT_DOUBLE_EQ (timeline.dueAt (0), nowMs + 1.0 + from);
        auto lastDue = timeline.dueAt (block - 1);
        const auto changedMs = nowMs + blockMs;
        for (nowMs = changedMs; nowMs < changedMs + 2500.0; nowMs += blockMs)  // a host calling in real time
        {
            timeline.beginBlock (nowMs, block, rate, to);
            const auto first = timeline.dueAt (0), last = timeline.dueAt (block - 1);
            const auto across = first - lastDue, within = last - first;
            ASSERT_TRUE (across >= sampleMs * (1.0 - most) - 1.0e-9 && across <= sampleMs * (1.0 + most) + 1.0e-9)
                << from << " to " << to << " at " << nowMs << ": from the block before, " << across << " ms";
            ASSERT_NEAR (within, (block - 1) * sampleMs, (block - 1) * sampleMs * most + 1.0e-9) << from << " to " << to << " at " << nowMs;
            lastDue = last;
            if (nowMs >= changedMs + 2000.0)
                ASSERT_NEAR (first, nowMs + 1.0 + to, 1.0e-9) << from << " to " << to << " at " << nowMs;
        }
    }
}

// Started afresh (the host's transport starts, or it prepares to play), a block lies at the
// latency set at once, however far a change of it had come. Where that would put it before what
// was handed out already, it starts after that instead and moves to the latency set as a change
// of it does while playing.
TEST (AudioBlockTimeline, StartedAfreshABlockLiesAtTheLatencySet)
{
    AudioBlockTimeline timeline (1.0);
    timeline.beginBlock (1000.0, block, rate, 1000);
    const auto handedOut = timeline.dueAt (block - 1);
    double nowMs = 1000.0 + blockMs;
    timeline.startAfresh();
    timeline.beginBlock (nowMs, block, rate, 20);
    EXPECT_DOUBLE_EQ (timeline.dueAt (0), handedOut) << "before what was handed out";
    for (const auto startedMs = nowMs; nowMs < startedMs + 2000.0;)
    {
        nowMs += blockMs;
        timeline.beginBlock (nowMs, block, rate, 20);
    }
    EXPECT_NEAR (timeline.dueAt (0), nowMs + 1.0 + 20, 1.0e-9) << "2 s later";

    nowMs += blockMs;
    timeline.beginBlock (nowMs, block, rate, 250);
    timeline.startAfresh();
    nowMs += blockMs;
    timeline.beginBlock (nowMs, block, rate, 250);
    EXPECT_DOUBLE_EQ (timeline.dueAt (0), nowMs + 1.0 + 250);
}

// A shrinking latency never lets a message overtake what was sent before it, in an earlier block
// or between blocks.
TEST (AudioBlockTimeline, NothingIsDueBeforeWhatWasSentEarlier)
{
    AudioBlockTimeline timeline;
    timeline.beginBlock (1000.0, block, rate, 250);
    const auto lastOfBlock = timeline.dueAt (block - 1);
    const auto automation = timeline.dueBeforeNextBlock (1010.0, 0);
    EXPECT_GE (automation, lastOfBlock);
    timeline.beginBlock (1010.0, block, rate, 0);
    EXPECT_GE (timeline.dueAt (0), automation);

    // Far ahead of the calls the block starts afresh, but what would overtake the earlier
    // messages is due with the last of them.
    timeline.beginBlock (10.0, block, rate, 0);
    EXPECT_GE (timeline.dueAt (0), automation);
}

// What waited behind a program selection keeps its due times while they are still ahead; once
// the wait has run past them, they move later as a whole, keeping their spacing, and the next
// block follows them.
TEST (AudioBlockTimeline, WhatWaitedKeepsItsSpacing)
{
    AudioBlockTimeline timeline (1.0);
    timeline.beginBlock (1000.0, block, rate, 30);
    const auto programChange = timeline.dueAt (100), noteOn = timeline.dueAt (200), noteOff = timeline.dueAt (400);

    timeline.startWaitingRun (1005.0, programChange);  // freed in time
    EXPECT_DOUBLE_EQ (timeline.dueOfWaiting (programChange), programChange);
    EXPECT_DOUBLE_EQ (timeline.dueOfWaiting (noteOn), noteOn);

    timeline.startWaitingRun (1100.0, programChange);  // freed long after
    const auto shift = 1101.0 - programChange;
    EXPECT_DOUBLE_EQ (timeline.dueOfWaiting (programChange), 1101.0);
    EXPECT_DOUBLE_EQ (timeline.dueOfWaiting (noteOn), noteOn + shift);
    EXPECT_DOUBLE_EQ (timeline.dueOfWaiting (noteOff), noteOff + shift);
    timeline.beginBlock (1100.0, block, rate, 30);
    EXPECT_GE (timeline.dueAt (0), noteOff + shift);
}

// A wait puts the timeline later than its latency: what other threads placed after the audio
// side's messages (a value sent with a higher latency), or what waited behind a program selection
// and plays at its own spacing once the wait is over. The blocks after it follow, never made one
// instant with what came before (each interval keeps a tenth of its length at least), and sit at
// the latency set again within 1.5 s of playing; after a wait longer than 1.35 s, within the
// wait and a ninth of it.
TEST (AudioBlockTimeline, AfterAWaitItComesBackToTheLatencySet)
{
    constexpr double sampleMs = 1000.0 / rate, shortest = 1.0 - AudioBlockTimeline::fastestCatchUpRate;
    constexpr int latencyMs = 20;
    struct Case { const char* what; double waitMs; bool waitedRun; };
    const Case cases[] = {
        { "another thread's message 600 ms ahead", 600.0, false },
        { "a run that waited 600 ms", 600.0, true },
        { "a run that waited 1.5 s", 1500.0, true },
        { "a run that waited 4 s", 4000.0, true },
    };
    for (const auto& c : cases)
    {
        AudioBlockTimeline timeline (1.0);
        double nowMs = 1000.0;
        std::vector<double> waiting;
        const auto blocksWaited = (int) (c.waitMs / blockMs);
        for (int b = 0; b < (c.waitedRun ? blocksWaited : 1); ++b, nowMs += blockMs)
        {
            timeline.beginBlock (nowMs, block, rate, latencyMs);
            waiting.push_back (timeline.dueAt (0));
            waiting.push_back (timeline.dueAt (block - 1));
        }
        if (c.waitedRun)
        {
            timeline.startWaitingRun (nowMs, waiting.front());
            for (auto& due : waiting)
                due = timeline.dueOfWaiting (due);
            timeline.endWaitingRun();
            for (size_t i = 1; i < waiting.size(); i += 2)
                ASSERT_NEAR (waiting[i] - waiting.front(), ((int) i / 2 * block + block - 1) * sampleMs, 1.0e-6) << c.what << ": not at its own spacing";
        }
        else
            timeline.noEarlierThan (nowMs + c.waitMs);

        auto lastDue = waiting.back();
        const auto backWithinMs = std::max (1500.0, (c.waitMs + latencyMs) / AudioBlockTimeline::fastestCatchUpRate) + blockMs;
        for (const auto freedMs = nowMs; nowMs < freedMs + backWithinMs + 500.0; nowMs += blockMs)
        {
            timeline.beginBlock (nowMs, block, rate, latencyMs);
            const auto first = timeline.dueAt (0);
            ASSERT_GE (first - lastDue, sampleMs * shortest - 1.0e-9) << c.what << " at " << nowMs - freedMs << " ms: made one with the message before";
            lastDue = timeline.dueAt (block - 1);
            if (nowMs >= freedMs + backWithinMs)
            {
                ASSERT_NEAR (first, nowMs + 1.0 + latencyMs, 1.0e-9) << c.what << ": not back " << nowMs - freedMs << " ms after the wait";
            }
        }
    }
}

// Whatever the host's calls do (early, late, at once) and whatever waits, two messages of the
// host's that were apart keep at least a tenth of their distance in its playing, also where
// empty blocks lie between them and each block's start was drawn nearer the calls. Sessions of
// random calls, waits behind a program selection and other threads' messages ahead, each message
// checked against the one the host played before it.
TEST (AudioBlockTimeline, NoTwoMessagesComeCloserThanTheFastestCatchUpLeaves)
{
    constexpr int smallBlock = 64;
    constexpr double sampleMs = 1000.0 / rate, shortest = 1.0 - AudioBlockTimeline::fastestCatchUpRate;
    for (unsigned seed = 1; seed <= 40; ++seed)
    {
        juce::Random random ((juce::int64) seed);
        AudioBlockTimeline timeline (1.0);
        struct Played { double streamMs, dueMs; bool waited; };
        std::vector<Played> played;
        std::vector<std::pair<double, double>> waiting;  // stream, first due
        double nowMs = 1000.0, streamMs = 0.0;
        for (int b = 0; b < 3000; ++b)
        {
            nowMs += smallBlock * sampleMs + (random.nextDouble() - 0.5) * 0.4;  // jitter: early and late
            if (random.nextInt (400) == 0)
                timeline.noEarlierThan (nowMs + 100.0 + random.nextInt (500));  // another thread's message ahead
            const bool waits = ! waiting.empty() ? random.nextInt (30) != 0 : random.nextInt (300) == 0;
            if (! waits && ! waiting.empty())
            {
                timeline.startWaitingRun (nowMs, waiting.front().second);
                for (auto& [stream, due] : waiting)
                    played.push_back ({ stream, timeline.dueOfWaiting (due), true });
                timeline.endWaitingRun();
                waiting.clear();
            }
            timeline.beginBlock (nowMs, smallBlock, rate, 20);
            if (random.nextInt (3) == 0)  // many blocks carry nothing
                for (const int position : { random.nextInt (smallBlock / 4), smallBlock - 1 - random.nextInt (smallBlock / 4) })
                {
                    const auto due = timeline.dueAt (position);
                    if (waits)
                        waiting.push_back ({ streamMs + position * sampleMs, due });
                    else
                        played.push_back ({ streamMs + position * sampleMs, due, false });
                }
            streamMs += smallBlock * sampleMs;
        }
        std::stable_sort (played.begin(), played.end(), [] (auto& x, auto& y) { return x.streamMs < y.streamMs; });
        for (size_t i = 1; i < played.size(); ++i)
        {
            const auto& a = played[i - 1];
            const auto& c = played[i];
            if (c.waited && ! a.waited)
                continue;  // the wait began between them
            ASSERT_GE (c.dueMs - a.dueMs, (c.streamMs - a.streamMs) * shortest - 1.0e-9)
                << "seed " << seed << ": " << c.streamMs - a.streamMs << " ms apart in the host's playing, at " << a.streamMs
                << (a.waited ? ", the first waited" : "") << (c.waited ? ", the second waited" : "");
        }
    }
}

// A host that plays thousands of blocks faster than real time (a worker that finds the engine's
// lock taken and plays on) gets its order kept, and what follows the burst is held back no
// further than the timeline may run ahead of the calls, whether the last message before the
// burst was handed out or waited through it behind a program selection.
TEST (AudioBlockTimeline, ABurstFasterThanRealTimeHoldsNothingBackBeyondRunningAhead)
{
    for (const bool waitedThroughIt : { false, true })
    {
        SCOPED_TRACE (waitedThroughIt ? "waited through the burst" : "handed out before the burst");
        AudioBlockTimeline timeline (1.0);
        double nowMs = 1000.0;
        timeline.beginBlock (nowMs, block, rate, 20);
        auto lastMs = timeline.dueAt (0);
        for (int b = 0; b < 20000; ++b)  // 200 s of the host's playing within 2 s
            timeline.beginBlock (nowMs += 0.1, block, rate, 20);
        if (waitedThroughIt)
        {
            timeline.startWaitingRun (nowMs, lastMs);
            lastMs = timeline.dueOfWaiting (lastMs);
            timeline.endWaitingRun();
        }
        timeline.beginBlock (nowMs += 0.1, block, rate, 20);
        const auto afterMs = timeline.dueAt (0);
        EXPECT_GT (afterMs, lastMs);
        EXPECT_LE (afterMs, nowMs + 1.0 + 20 + AudioBlockTimeline::maxAheadMs + blockMs);
    }
}

// While no output is open nothing reaches the instrument: once one opens, the first block is not
// held back by what was given due times meanwhile (here at a latency since lowered), only by what
// an output got; what waited behind a program selection across the opening still plays in the
// host's order.
TEST (AudioBlockTimeline, WhatReachedNoOutputHoldsNothingBackAndWhatWaitedKeepsItsOrder)
{
    AudioBlockTimeline timeline (1.0);
    timeline.beginBlock (1000.0, block, rate, 20);
    const auto sent = timeline.dueAt (0);  // the last the old output got
    timeline.startAfresh();
    timeline.beginBlock (1010.0, block, rate, 250);
    const auto beforeTheOpening = timeline.dueAt (block - 1);
    timeline.forgetHandedOutAfter (sent);
    timeline.startAfresh();
    timeline.beginBlock (1020.0, block, rate, 20);
    const auto afterTheOpening = timeline.dueAt (0);
    EXPECT_DOUBLE_EQ (afterTheOpening, 1020.0 + 1.0 + 20) << "held back by what reached no output";

    timeline.startWaitingRun (1030.0, beforeTheOpening);
    const auto first = timeline.dueOfWaiting (beforeTheOpening), second = timeline.dueOfWaiting (afterTheOpening);
    const auto third = timeline.dueOfWaiting (afterTheOpening + 0.1);
    timeline.endWaitingRun();
    EXPECT_GE (second, first) << "what waited played out of the host's order";
    EXPECT_NEAR (third - second, 0.1, 1.0e-9) << "what waited lost its spacing";
}
