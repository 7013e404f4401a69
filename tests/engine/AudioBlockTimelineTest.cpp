#include "engine/timeline/AudioBlockTimeline.h"
#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 480;  // 10 ms
constexpr double blockMs = 10.0;
constexpr double stepMs = blockMs * AudioBlockTimeline::catchUpPerBlock;

// A block played in real time (not offline).
void begin (AudioBlockTimeline& timeline, double nowMs, int samples, int latencyMs)
{
    timeline.beginBlock (nowMs, samples, rate, latencyMs, false);
}

// The message at the position, handed out: nothing after it is due before it.
double dueAt (AudioBlockTimeline& timeline, int position)
{
    const auto place = timeline.placeInBlock (position);
    timeline.handedOut (place);
    return place.dueMs;
}

double dueBeforeNextBlock (AudioBlockTimeline& timeline, double nowMs, int latencyMs)
{
    const auto place = timeline.placeBetweenBlocks (nowMs, latencyMs);
    timeline.handedOut (place);
    return place.dueMs;
}

// Where position 0 of the second of two blocks falls, the blocks called at the times given (the
// first sends nothing, which would hold the second back).
double secondBlockStart (double firstCallMs, double secondCallMs, int latencyMs = 0)
{
    AudioBlockTimeline timeline;
    begin (timeline, firstCallMs, block, latencyMs);
    begin (timeline, secondCallMs, block, latencyMs);
    return dueAt (timeline, 0);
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
    begin (led, 1000.0, block, 0);
    EXPECT_DOUBLE_EQ (dueAt (led, 0), 1001.0);
    begin (led, 1005.0, block, 0);
    EXPECT_DOUBLE_EQ (dueAt (led, 0), 1011.0 - stepMs);
    begin (led, 1030.0, block, 0);
    EXPECT_DOUBLE_EQ (dueAt (led, 0), 1031.0);
}

TEST (AudioBlockTimeline, PositionsAndLatencyAddToTheStart)
{
    AudioBlockTimeline timeline;
    begin (timeline, 500.0, block, 30);
    EXPECT_DOUBLE_EQ (dueAt (timeline, 0), 530.0);
    EXPECT_DOUBLE_EQ (dueAt (timeline, 240), 535.0);
    // A block's messages come in any order of their positions: an early one after a later one
    // keeps its own time.
    EXPECT_DOUBLE_EQ (dueAt (timeline, 480), 540.0);
    EXPECT_DOUBLE_EQ (dueAt (timeline, 48), 531.0);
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
        begin (timeline, 1000.0, block, c.latencyMs);
        const auto lastOfFirstBlock = dueAt (timeline, block - 1);
        const auto automation = dueBeforeNextBlock (timeline, c.automationMs, c.latencyMs);
        begin (timeline, c.blockCallMs, block, c.latencyMs);
        const auto firstEvent = dueAt (timeline, 0);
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
        begin (timeline, nowMs, block, from);
        EXPECT_DOUBLE_EQ (dueAt (timeline, 0), nowMs + 1.0 + from);
        auto lastDue = dueAt (timeline, block - 1);
        const auto changedMs = nowMs + blockMs;
        for (nowMs = changedMs; nowMs < changedMs + 2500.0; nowMs += blockMs)  // a host calling in real time
        {
            begin (timeline, nowMs, block, to);
            const auto first = dueAt (timeline, 0), last = dueAt (timeline, block - 1);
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

// While the latency glides down, a host call late by more than half the timeline's latency is not
// a pause that lets the next block start afresh before where the block before ended: a message at
// one block's end and one at the next block's start come no closer than the glide allows, less
// what the catch-up draws in after the late call.
TEST (AudioBlockTimeline, ALateCallWhileTheLatencyGlidesDownShrinksNoIntervalBeyondTheGlide)
{
    constexpr int lastPosition = block - 48;  // 1 ms before the block's end
    constexpr double acrossMs = (block - lastPosition) * 1000.0 / rate, most = AudioBlockTimeline::latencyChangeRate;
    AudioBlockTimeline timeline (1.0);
    begin (timeline, 1000.0, block, 250);
    auto lastDue = dueAt (timeline, lastPosition);
    for (int k = 1; k < 250; ++k)
    {
        const auto nowMs = 1000.0 + k * blockMs + (k % 7 == 3 ? 9.5 : 0.0);
        begin (timeline, nowMs, block, 0);
        const auto first = dueAt (timeline, 0);
        ASSERT_GE (first - lastDue, acrossMs * (1.0 - most) - stepMs - 1.0e-9) << "the block called at " << nowMs << " ms";
        lastDue = dueAt (timeline, lastPosition);
    }
}

// Started afresh (the host's transport starts, or it prepares to play), a block lies at the
// latency set at once, however far a change of it had come. Where that would put it before what
// was handed out already, it starts after that instead and moves to the latency set as a change
// of it does while playing.
TEST (AudioBlockTimeline, StartedAfreshABlockLiesAtTheLatencySet)
{
    AudioBlockTimeline timeline (1.0);
    begin (timeline, 1000.0, block, 1000);
    const auto handedOut = dueAt (timeline, block - 1);
    double nowMs = 1000.0 + blockMs;
    timeline.startAfresh();
    begin (timeline, nowMs, block, 20);
    EXPECT_DOUBLE_EQ (dueAt (timeline, 0), handedOut) << "before what was handed out";
    for (const auto startedMs = nowMs; nowMs < startedMs + 2000.0;)
    {
        nowMs += blockMs;
        begin (timeline, nowMs, block, 20);
    }
    EXPECT_NEAR (dueAt (timeline, 0), nowMs + 1.0 + 20, 1.0e-9) << "2 s later";

    nowMs += blockMs;
    begin (timeline, nowMs, block, 250);
    timeline.startAfresh();
    nowMs += blockMs;
    begin (timeline, nowMs, block, 250);
    EXPECT_DOUBLE_EQ (dueAt (timeline, 0), nowMs + 1.0 + 250);
}

// A shrinking latency never lets a message overtake what was sent before it, in an earlier block
// or between blocks.
TEST (AudioBlockTimeline, NothingIsDueBeforeWhatWasSentEarlier)
{
    AudioBlockTimeline timeline;
    begin (timeline, 1000.0, block, 250);
    const auto lastOfBlock = dueAt (timeline, block - 1);
    const auto automation = dueBeforeNextBlock (timeline, 1010.0, 0);
    EXPECT_GE (automation, lastOfBlock);
    begin (timeline, 1010.0, block, 0);
    EXPECT_GE (dueAt (timeline, 0), automation);

    // Far ahead of the calls the block starts afresh, but what would overtake the earlier
    // messages is due with the last of them.
    begin (timeline, 10.0, block, 0);
    EXPECT_GE (dueAt (timeline, 0), automation);
}

// Another origin's message placed ahead of the host's (rule 2: the panel's selection after a
// value sent with a higher latency) puts the timeline later than its latency. The blocks after it
// follow, keeping their spacing and never made one instant with what came before, and sit at the
// latency set again within 2 s of playing, as after a change of the setting.
TEST (AudioBlockTimeline, AfterAFloorItComesBackToTheLatencySet)
{
    constexpr double sampleMs = 1000.0 / rate, most = AudioBlockTimeline::latencyChangeRate;
    constexpr int latencyMs = 20;
    for (const double aheadMs : { 30.0, 600.0, 1000.0 })
    {
        AudioBlockTimeline timeline (1.0);
        double nowMs = 1000.0;
        begin (timeline, nowMs, block, latencyMs);
        auto lastDue = dueAt (timeline, block - 1);
        timeline.noEarlierThan (nowMs + aheadMs);
        const auto floorMs = nowMs + aheadMs;
        nowMs += blockMs;
        bool first = true;
        for (const auto startMs = nowMs; nowMs < startMs + 2500.0; nowMs += blockMs)
        {
            begin (timeline, nowMs, block, latencyMs);
            const auto start = dueAt (timeline, 0), end = dueAt (timeline, block - 1);
            ASSERT_GE (start, floorMs) << aheadMs << ": before the floor";
            if (! first)
            {
                ASSERT_GE (start - lastDue, sampleMs * (1.0 - most) - 1.0e-9) << aheadMs << " at " << nowMs - startMs << " ms";
                ASSERT_NEAR (end - start, (block - 1) * sampleMs, (block - 1) * sampleMs * most + 1.0e-9) << aheadMs;
            }
            first = false;
            lastDue = end;
            if (nowMs >= startMs + 2000.0)
                ASSERT_NEAR (start, nowMs + 1.0 + latencyMs, 1.0e-9) << aheadMs << ": not back " << nowMs - startMs << " ms after";
        }
    }
}

// Whatever the host's calls do (early, late, at once) and whatever another origin places ahead,
// two messages of the host's that were apart keep at least a tenth of their distance in its
// playing, also where empty blocks lie between them and each block's start was drawn nearer the
// calls. Sessions of random calls and other origins' messages ahead, each message checked against
// the one the host played before it.
TEST (AudioBlockTimeline, NoTwoMessagesComeCloserThanATenthOfTheirDistance)
{
    constexpr int smallBlock = 64;
    constexpr double sampleMs = 1000.0 / rate, shortest = AudioBlockTimeline::shortestIntervalFraction;
    for (unsigned seed = 1; seed <= 40; ++seed)
    {
        juce::Random random ((juce::int64) seed);
        AudioBlockTimeline timeline (1.0);
        struct Played { double streamMs, dueMs; };
        std::vector<Played> played;
        double nowMs = 1000.0, streamMs = 0.0;
        for (int b = 0; b < 3000; ++b)
        {
            nowMs += smallBlock * sampleMs + (random.nextDouble() - 0.5) * 0.4;  // jitter: early and late
            if (random.nextInt (400) == 0)
                timeline.noEarlierThan (nowMs + 100.0 + random.nextInt (500));  // another origin's message ahead
            begin (timeline, nowMs, smallBlock, 20);
            if (random.nextInt (3) == 0)  // many blocks carry nothing
                for (const int position : { random.nextInt (smallBlock / 4), smallBlock - 1 - random.nextInt (smallBlock / 4) })
                    played.push_back ({ streamMs + position * sampleMs, dueAt (timeline, position) });
            streamMs += smallBlock * sampleMs;
        }
        std::stable_sort (played.begin(), played.end(), [] (auto& x, auto& y) { return x.streamMs < y.streamMs; });
        for (size_t i = 1; i < played.size(); ++i)
        {
            const auto& a = played[i - 1];
            const auto& c = played[i];
            ASSERT_GE (c.dueMs - a.dueMs, (c.streamMs - a.streamMs) * shortest - 1.0e-9)
                << "seed " << seed << ": " << c.streamMs - a.streamMs << " ms apart in the host's playing, at " << a.streamMs;
        }
    }
}

// A host that plays thousands of blocks faster than real time gets its order kept, and what
// follows the burst is held back no further than the timeline may run ahead of the calls.
TEST (AudioBlockTimeline, ABurstFasterThanRealTimeHoldsNothingBackBeyondRunningAhead)
{
    AudioBlockTimeline timeline (1.0);
    double nowMs = 1000.0;
    begin (timeline, nowMs, block, 20);
    const auto lastMs = dueAt (timeline, 0);
    for (int b = 0; b < 20000; ++b)  // 200 s of the host's playing within 2 s
        begin (timeline, nowMs += 0.1, block, 20);
    begin (timeline, nowMs += 0.1, block, 20);
    const auto afterMs = dueAt (timeline, 0);
    EXPECT_GT (afterMs, lastMs);
    EXPECT_LE (afterMs, nowMs + 1.0 + 20 + AudioBlockTimeline::maxAheadMs + blockMs);
}

// What was placed but reached no output (none was open) holds nothing back: once one opens, the
// first block lies at the latency set.
TEST (AudioBlockTimeline, WhatReachedNoOutputHoldsNothingBack)
{
    AudioBlockTimeline timeline (1.0);
    begin (timeline, 1000.0, block, 20);
    dueAt (timeline, 0);  // the last an output got
    timeline.startAfresh();
    begin (timeline, 1010.0, block, 250);
    timeline.placeInBlock (block - 1);  // placed, handed to no output
    timeline.startAfresh();
    begin (timeline, 1020.0, block, 20);
    EXPECT_DOUBLE_EQ (dueAt (timeline, 0), 1020.0 + 1.0 + 20) << "held back by what reached no output";
}

// An offline-rendered block takes no time: whatever its length and its messages' positions, they
// are due as handed over, in order, and the real-time block after the render starts afresh at the
// latency set, after them.
TEST (AudioBlockTimeline, AnOfflineBlockTakesNoTime)
{
    AudioBlockTimeline timeline (1.0);
    begin (timeline, 1000.0, block, 250);
    const auto beforeRender = dueAt (timeline, block - 1);
    double nowMs = 1010.0, lastDue = beforeRender;
    for (int b = 0; b < 400; ++b, nowMs += 0.05)
    {
        timeline.beginBlock (nowMs, block, rate, 250, true);
        for (const int position : { 0, block / 2, block - 1 })
        {
            const auto due = dueAt (timeline, position);
            ASSERT_GE (due, lastDue) << "out of order";
            ASSERT_LE (due, std::max (nowMs + 1.0, beforeRender)) << "spread over the block's length";
            lastDue = due;
        }
    }
    begin (timeline, nowMs, block, 250);
    EXPECT_DOUBLE_EQ (dueAt (timeline, 0), std::max (nowMs + 1.0 + 250, lastDue)) << "the render pushed real-time playing later";
}

// The first block read the clock 4 ms late: the timeline keeps that distance from the calls and
// draws it in slowly. A floor that makes a later block start a hair later than it would runs the
// timeline that hair later, and only that is made up quickly: no block shrinks by the 4 ms.
TEST (AudioBlockTimeline, AFloorMakesUpOnlyWhatItAddsNotTheCallsJitter)
{
    constexpr int latencyMs = 20;
    constexpr double sampleMs = 1000.0 / rate;
    AudioBlockTimeline timeline (1.0);
    for (const double callMs : { 1004.0, 1010.0, 1020.0, 1030.0 })
    {
        begin (timeline, callMs, block, latencyMs);
        dueAt (timeline, block - 1);
    }
    const auto continuationMs = timeline.getEndMs() - stepMs;
    timeline.noEarlierThan (timeline.getEndMs() + 0.01);
    for (double nowMs = 1040.0; nowMs < 1080.0; nowMs += blockMs)
    {
        begin (timeline, nowMs, block, latencyMs);
        const auto start = dueAt (timeline, 0), end = dueAt (timeline, block - 1);
        const auto addedMs = nowMs == 1040.0 ? start - continuationMs : 0.0;
        EXPECT_GE (end - start, (block - 1) * sampleMs - addedMs - 1.0e-9) << "the block called at " << nowMs << " ms";
    }
}
