#pragma once

#include "engine/timeline/AudioBlockTimeline.h"
#include "engine/output/MidiOutputSender.h"
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What the host's timing allows the audio side's messages, as a session of a host's real-time
// calls goes on.
// - A message handed over while a block played, or before it (its automation), is due no later
//   than the block's call plus the latency in effect plus the block's length. The latency in
//   effect is the one set, but
//   - for 2 s after the setting changed while playing, or the timeline started afresh after a
//     change (a transport start, the host preparing to play), the one before too;
//   - after a wait for the engine's lock behind which a host program selection waited, what
//     waited plays at its own spacing from when the wait ended, and the blocks after it are back
//     at the latency set within 2 s (within the wait and a ninth of it, when that is longer):
//     until then the wait's length and the largest latency on top.
// - A block continues where the one before ended, drawn towards the calls by catchUpPerBlock of
//   its length at most: a block whose thread read the clock late (held before it, as on a busy
//   machine) leaves the blocks after it as late, at the latency in effect, until the calls come
//   that much later or the timeline has drawn back. Only that lateness carries over, not the
//   latency, nor what a wait or a change allows.
// - Of two notes (note-ons and note-offs) that the host played one after the other in one stream
//   of real-time blocks, the later is due after the earlier, by a tenth of their distance at
//   least (the fastest a timeline comes back after a wait), unless a wait began between them.
class HostTiming
{
public:
    static constexpr double changeWithinMs = 2000.0;
    static constexpr double exactMs = 1.0e-6;

    explicit HostTiming (int largestLatencyMs) : largestLatency (largestLatencyMs) {}

    void latencyChanged (double atMs, int fromMs) { changes.push_back ({ atMs, fromMs }); }

    // A host value of another thread, placed at latencyMs (the latency set, where the audio side's
    // timeline says nothing): what the audio side hands over after it follows it, and comes back
    // to its own latency as from a change.
    void otherThreadPlaced (double atMs, int latencyMs) { changes.push_back ({ atMs, latencyMs }); }

    // A host selection found the engine's lock held: what follows it waits.
    void waitBegan (double atMs)
    {
        if (! waitBeganMs.has_value())
            waitBeganMs = atMs;
    }

    // The lock let go: what waited plays with the audio side's next block or automation.
    void lockLetGo (double atMs)
    {
        if (waitBeganMs.has_value())
            waits.push_back ({ atMs, atMs - *waitBeganMs });
        waitBeganMs.reset();
    }

    // The latest due time allowed for what the audio side hands over while a block called at
    // calledMs, returned at returnedMs, plays at latencyMs, blockMs long. Blocks are given in
    // their order.
    double latestDue (double calledMs, double returnedMs, int latencyMs, double blockMs)
    {
        latestStartMs = std::max (returnedMs, latestStartMs + lastBlockMs * (1.0 - AudioBlockTimeline::catchUpPerBlock));
        lastBlockMs = blockMs;
        double allowedMs = latencyMs, stretch = 1.0;
        for (const auto& c : changes)
            if (calledMs >= c.atMs && calledMs < c.atMs + changeWithinMs)
            {
                allowedMs = std::max (allowedMs, (double) c.fromMs);
                stretch = 1.0 + AudioBlockTimeline::latencyChangeRate;
            }
        for (const auto& w : waits)
            if (calledMs >= w.endedMs && calledMs < w.endedMs + comeBackMs (w.lengthMs))
                allowedMs = std::max (allowedMs, (double) latencyMs + w.lengthMs + largestLatency);
        return std::max (returnedMs + allowedMs + blockMs * stretch, latestStartMs + latencyMs + blockMs) + MidiOutputSender::audioPollMs + exactMs;
    }

    // When every wait and latency change so far has had its time to come back: a lasting delay
    // shows only in what is handed over later.
    double comesBackByMs() const
    {
        double byMs = 0.0;
        for (const auto& c : changes)
            byMs = std::max (byMs, c.atMs + changeWithinMs);
        for (const auto& w : waits)
            byMs = std::max (byMs, w.endedMs + comeBackMs (w.lengthMs));
        return byMs;
    }

    // A note of the host's in a real-time block (its index), at its place in the host's stream of
    // samples: a segment is a stream with no way change, afresh start or pause in it. What of an
    // earlier segment was never handed over never will be.
    void notePlayed (juce::int64 nameId, int segment, double streamMs, int block)
    {
        if (! played.empty() && played.back().segment != segment)
            played.erase (std::remove_if (played.begin(), played.end(), [] (const Note& n) { return ! n.handed.has_value(); }), played.end());
        played.push_back ({ nameId, segment, streamMs, block, std::nullopt });
    }

    // The audio side handed a note over, while that block or before that block played: the
    // oldest note of that name played and not yet handed over (names recur).
    void noteHandedOver (juce::int64 nameId, double dueMs, int block)
    {
        for (auto& n : played)
            if (n.nameId == nameId && ! n.handed.has_value() && n.block <= block)
                return (void) (n.handed = Handed { dueMs, block });
    }

    // The first two notes made closer than allowed, as text; empty when there are none. What was
    // checked is forgotten, but for the last note played.
    std::string checkDistances()
    {
        std::string trouble;
        for (size_t i = 1; i < played.size() && trouble.empty(); ++i)
        {
            const auto& a = played[i - 1];
            const auto& b = played[i];
            if (a.segment != b.segment || ! a.handed.has_value() || ! b.handed.has_value())
                continue;
            const bool aWaited = a.handed->block != a.block, bWaited = b.handed->block != b.block;
            if (bWaited && ! aWaited)
                continue;  // the wait began between them
            const auto distanceMs = b.streamMs - a.streamMs, dueDistanceMs = b.handed->dueMs - a.handed->dueMs;
            if (dueDistanceMs < distanceMs * AudioBlockTimeline::shortestIntervalFraction - exactMs || (distanceMs > 0.0 && dueDistanceMs <= 0.0))
                trouble = "two notes " + std::to_string (distanceMs) + " ms apart in the host's playing are due " + std::to_string (dueDistanceMs)
                          + " ms apart (played in blocks " + std::to_string (a.block) + " and " + std::to_string (b.block) + ", handed over in "
                          + std::to_string (a.handed->block) + " and " + std::to_string (b.handed->block) + ")";
        }
        if (! played.empty())
            played.erase (played.begin(), played.end() - 1);
        return trouble;
    }

private:
    static double comeBackMs (double waitMs) { return std::max (changeWithinMs, waitMs / (1.0 - AudioBlockTimeline::shortestIntervalFraction) + changeWithinMs / 4); }

    struct Change { double atMs; int fromMs; };
    struct Wait { double endedMs, lengthMs; };
    struct Handed { double dueMs; int block; };
    struct Note { juce::int64 nameId; int segment; double streamMs; int block; std::optional<Handed> handed; };

    const int largestLatency;
    std::vector<Change> changes;
    std::vector<Wait> waits;
    std::optional<double> waitBeganMs;
    double latestStartMs = -1.0e300, lastBlockMs = 0.0;  // the latest clock reading a block began with, as continued
    std::vector<Note> played;
};
