#include "engine/AudioBlockTimeline.h"
#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 480;  // 10 ms

// Where position 0 of the second of two blocks falls, the blocks called at the times given (the
// first sends nothing, which would hold the second back: see the last test).
double secondBlockStart (double firstCallMs, double secondCallMs)
{
    AudioBlockTimeline timeline;
    timeline.beginBlock (firstCallMs, block, rate, 0);
    timeline.endBlock();
    timeline.beginBlock (secondCallMs, block, rate, 0);
    return timeline.dueAt (0);
}
}

// How a block is placed against the one before it, by when the host calls it.
TEST (AudioBlockTimeline, ABlockStartsWhereThePreviousEndedUnlessTheHostIsLateOrFarAhead)
{
    const double catchUpMs = 10.0 * AudioBlockTimeline::catchUpPerBlock;
    struct Case { const char* what; double firstCallMs, secondCallMs, expectedStartMs; };
    const Case cases[] = {
        { "called at once after the first (a burst)", 1000.0, 1000.1, 1010.0 - catchUpMs },
        { "called exactly on time", 1000.0, 1010.0, 1010.0 },
        { "called late: starts now", 1000.0, 1030.0, 1030.0 },
        { "more than a second ahead of the calls (faster than real time): starts now", 2200.0, 1000.0, 1000.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (secondBlockStart (c.firstCallMs, c.secondCallMs), c.expectedStartMs, 1.0e-9) << c.what;

    // With a lead (the output's time to find a message), a block starts no sooner than that.
    AudioBlockTimeline led (1.0);
    led.beginBlock (1000.0, block, rate, 0);
    EXPECT_DOUBLE_EQ (led.dueAt (0), 1001.0);
    led.endBlock();
    led.beginBlock (1005.0, block, rate, 0);
    EXPECT_DOUBLE_EQ (led.dueAt (0), 1011.0 - catchUpMs);
    led.endBlock();
    led.beginBlock (1030.0, block, rate, 0);
    EXPECT_DOUBLE_EQ (led.dueAt (0), 1031.0);
}

TEST (AudioBlockTimeline, PositionsAndLatencyAddToTheStart)
{
    AudioBlockTimeline timeline;
    timeline.beginBlock (500.0, block, rate, 30);
    EXPECT_DOUBLE_EQ (timeline.dueAt (0), 530.0);
    EXPECT_DOUBLE_EQ (timeline.dueAt (240), 535.0);
    EXPECT_DOUBLE_EQ (timeline.placeRun (48, 96), 530.0);
    EXPECT_DOUBLE_EQ (timeline.getMsPerSample(), 1000.0 / rate);
}

// A shrinking latency never lets a message overtake what an earlier block sent.
TEST (AudioBlockTimeline, NothingIsDueBeforeWhatAnEarlierBlockSent)
{
    AudioBlockTimeline timeline;
    timeline.beginBlock (1000.0, block, rate, 250);
    timeline.dueAt (block - 1);
    timeline.endBlock();
    EXPECT_GE (timeline.dueBeforeNextBlock (1010.0, 0), 1250.0);
    timeline.beginBlock (1010.0, block, rate, 0);
    const auto zero = timeline.placeRun (0, 100);
    EXPECT_GE (zero, 1250.0 + (block - 1) * 1000.0 / rate);
}
