#include "tests/timeline/TimingRule.h"
#include <algorithm>

namespace randomSession
{
void TimingRule::latencyChanges (double atMs, int fromMs, int toMs)
{
    if (fromMs != toMs)
        latencyWindows.push_back ({ atMs, atMs, std::max (fromMs, toMs) });
}

void TimingRule::lockHeld (double takenMs, double letGoMs)
{
    for (auto& w : lockWaits)
        if (w.fromMs == takenMs)
            return (void) (w.untilMs = letGoMs);
    lockWaits.push_back ({ takenMs, letGoMs, 0 });
}

void TimingRule::hostSelection (double atMs) { selectionWaits.push_back ({ atMs, atMs, 0 }); }

// From here the stream of blocks starts afresh at the latency set: the host's own lateness
// before no longer carries over, and where the timeline ran at another latency, it may glide
// from that one as from a change.
void TimingRule::startsAfresh (double atMs, int latencyMs)
{
    anchorMs = -1.0e300;
    startPending = true;
    ++segment;
    if (! blocks.empty())
        latencyChanges (atMs, lastRunLatencyMs, latencyMs);
}

// Where the host's playing stood at the first real-time block called at or after atMs; the next
// block's place while none has been called since.
double TimingRule::streamAfter (double atMs) const
{
    const auto found = std::lower_bound (blocks.begin(), blocks.end(), atMs, [] (const Block& b, double ms) { return b.calledMs < ms; });
    return found != blocks.end() ? found->streamMs : streamMs;
}

// A change or a wait acts from its time until 2 s of the host's playing after it ended: the host
// playing on is what brings the timeline back.
bool TimingRule::acts (const Window& w, double calledMs, double atStreamMs, double earlierMs) const
{
    return calledMs >= w.fromMs - earlierMs && (calledMs <= w.untilMs || atStreamMs < streamAfter (w.untilMs) + backWithinMs);
}

int TimingRule::latencyAllowed (double calledMs, double atStreamMs, int latencyMs) const
{
    for (const auto& w : latencyWindows)
        if (acts (w, calledMs, atStreamMs, 0.0))
            latencyMs = std::max (latencyMs, w.latencyMs);
    return latencyMs;
}

// How much later than its place a block's messages may be due for a wait: a wait's length and
// the blocks that waited behind it, while the wait acts.
double TimingRule::waitAllowanceMs (double calledMs, double atStreamMs, double blockMs) const
{
    double allowance = 0.0;
    for (const auto& w : lockWaits)
        if (acts (w, calledMs, atStreamMs, blockMs))
            allowance = std::max (allowance, w.untilMs - w.fromMs + 2.0 * blockMs);
    for (const auto& w : selectionWaits)
        if (acts (w, calledMs, atStreamMs, 0.0))
            allowance = std::max (allowance, 2.0 * blockMs);
    return allowance;
}

double TimingRule::floorAt (double calledMs, double atStreamMs) const
{
    const auto actsHere = [&] (const Window& w) { return acts (w, calledMs, atStreamMs, 0.0); };
    if (std::any_of (lockWaits.begin(), lockWaits.end(), actsHere) || std::any_of (selectionWaits.begin(), selectionWaits.end(), actsHere))
        return shortestAfterWait;
    return std::any_of (latencyWindows.begin(), latencyWindows.end(), actsHere) ? 1.0 - longestGlide : 1.0;
}

bool TimingRule::settled (double nowMs) const
{
    const auto actsNow = [&] (const Window& w) { return acts (w, nowMs, streamMs, 0.0); };
    return std::none_of (latencyWindows.begin(), latencyWindows.end(), actsNow) && std::none_of (lockWaits.begin(), lockWaits.end(), actsNow)
        && std::none_of (selectionWaits.begin(), selectionWaits.end(), actsNow);
}

void TimingRule::blockPlayed (const Call& call, const std::vector<Played>& played, const std::vector<HandOverLog::HandedOver>& handed, juce::int64 seq)
{
    checkAhead (call, handed);
    if (call.offline)
        checkOffline (call, handed);
    else
    {
        followEarlierMessages (call);
        anchorMs = std::max (anchorMs, call.returnedMs - streamMs);
        blocks.push_back ({ call.calledMs, call.returnedMs, streamMs, anchorMs, segment, floorAt (call.calledMs, streamMs) });
        checkRealTime (call, blocks.back(), handed);
        followNotes (played, handed);
        if (std::exchange (startPending, false))
            noteStart (call, played, handed, seq);
        streamMs += call.lengthMs;
        lastRunLatencyMs = call.latencyMs;
    }
    // An offline-rendered block takes no time: real-time playing afterwards waits behind none of it.
    if (! call.offline)
        for (const auto& h : handed)
            if (h.dueMs > latestDueMs)
            {
                latestDueMs = h.dueMs;
                latestDueStreamMs = streamMs;
            }
}

void TimingRule::checkRealTime (const Call& call, const Block& block, const std::vector<HandOverLog::HandedOver>& handed)
{
    const auto limitMs = block.streamMs + block.anchorMs + call.lengthMs + latencyAllowed (call.calledMs, block.streamMs, call.latencyMs)
                       + waitAllowanceMs (call.calledMs, block.streamMs, call.lengthMs) + resolutionMs;
    for (const auto& h : handed)
        verdict.expect (h.dueMs <= limitMs, "rule 1 (timing): a message is due later than its block's time, the latency in effect and any wait allow: "
                                                + h.message.getDescription().toStdString() + " due " + ms (h.dueMs - call.calledMs) + " after its block's call at a latency of "
                                                + ms (call.latencyMs) + ", allowed " + ms (limitMs - call.calledMs) + describe (handed, call.calledMs));
}

void TimingRule::checkOffline (const Call& call, const std::vector<HandOverLog::HandedOver>& handed)
{
    const auto limitMs = std::max (call.returnedMs + latencyAllowed (call.calledMs, streamMs, call.latencyMs), latestDueMs) + resolutionMs;
    for (const auto& h : handed)
        verdict.expect (h.dueMs <= limitMs, "rule 1 (timing): an offline-rendered block takes time: " + h.message.getDescription().toStdString() + " due "
                                                + ms (h.dueMs - call.returnedMs) + " after the block returned at a latency of " + ms (call.latencyMs)
                                                + describe (handed, call.calledMs));
}

void TimingRule::checkAhead (const Call& call, const std::vector<HandOverLog::HandedOver>& handed)
{
    const auto limitMs = call.returnedMs + latencyAllowed (call.calledMs, streamMs, call.latencyMs) + mostAheadMs + resolutionMs;
    for (const auto& h : handed)
        verdict.expect (h.dueMs <= limitMs, "rule 1 (timing): a message is due more than 1 s ahead of the host's calls: " + h.message.getDescription().toStdString()
                                                + " due " + ms (h.dueMs - call.returnedMs) + " after its block returned, at a latency of " + ms (call.latencyMs));
}

// The host's timed messages in its order, and when each was handed over due: the oldest of a
// name played and not yet handed over takes it (performance names recur after a check).
void TimingRule::followNotes (const std::vector<Played>& played, const std::vector<HandOverLog::HandedOver>& handed)
{
    const auto& block = blocks.back();
    for (const auto& p : played)
        notes.push_back ({ p.name, blocks.size() - 1, block.streamMs + p.offsetMs, segment, std::nullopt });
    for (const auto& h : handed)
        if (const auto name = timedId (h.message); name != 0)
            for (auto& n : notes)
                if (n.name == name && ! n.dueMs.has_value())
                {
                    n.dueMs = h.dueMs;
                    break;
                }
}

void TimingRule::handedOverOutsideBlocks (const std::vector<HandOverLog::HandedOver>& handed)
{
    for (const auto& h : handed)
        latestDueMs = std::max (latestDueMs, h.dueMs);
}

// Where a block at its own time would fall before what was sent earlier (after a start afresh,
// a preparation, a host calling early), it comes after that instead, and moves to the latency set
// from there as from a change of it. However little it falls behind, its intervals may glide:
// the resolution of due times does not reach into intervals.
void TimingRule::followEarlierMessages (const Call& call)
{
    if (const auto exactMs = call.calledMs + call.latencyMs; latestDueMs > exactMs)
        latencyWindows.push_back ({ call.calledMs, call.calledMs, (int) std::ceil (latestDueMs - call.calledMs) });
}

// The first note of a block that starts the stream afresh, at its sample 0.
void TimingRule::noteStart (const Call& call, const std::vector<Played>& played, const std::vector<HandOverLog::HandedOver>& handed, juce::int64 seq)
{
    const auto first = std::find_if (played.begin(), played.end(), [] (const Played& p) { return p.offsetMs == 0.0 && (p.name >> 40) == (noteOnId (0, 0, 0) >> 40); });
    if (first == played.end() || waitAllowanceMs (call.calledMs, streamMs, call.lengthMs) > 0.0)
        return;
    for (const auto& h : handed)
        if (timedId (h.message) == first->name)
            return starts.push_back ({ first->name, call.calledMs, call.returnedMs, h.dueMs, latestDueMs,
                                       blocks.back().streamMs - latestDueStreamMs, call.latencyMs, seq });
}

void TimingRule::checkStarts (const std::function<double (juce::int64)>& lastArrivalTakenBeforeMs)
{
    for (const auto& s : starts)
    {
        const auto exactMs = s.calledMs + s.latencyMs;
        if (s.latestEarlierDueMs + shortestAfterWait * s.distanceMs > exactMs - resolutionMs || lastArrivalTakenBeforeMs (s.seq) > exactMs - resolutionMs)
            continue;  // exact would put it before what was sent earlier
        verdict.expect (s.dueMs >= exactMs - resolutionMs && s.dueMs <= s.returnedMs + s.latencyMs + resolutionMs,
                        "rule 1 (timing): at a transport start or preparation the first note is off the latency set: due " + ms (s.dueMs - s.calledMs)
                            + " after its block's call at a latency of " + ms (s.latencyMs) + " (the block returned after " + ms (s.returnedMs - s.calledMs) + ")");
    }
    starts.clear();
}

void TimingRule::checkIntervals()
{
    for (size_t i = 1; i < notes.size(); ++i)
        if (notes[i - 1].segment == notes[i].segment && notes[i - 1].dueMs.has_value() && notes[i].dueMs.has_value())
        {
            const auto trouble = checkPair (notes[i - 1], notes[i]);
            verdict.expect (trouble.empty(), "rule 1 (timing): two of the host's messages are made closer than the rule allows: " + trouble);
        }
    if (! notes.empty())
        notes.erase (notes.begin(), notes.end() - 1);
}

// Within a block an interval is exact; from block to block it may shrink by what the host's
// calls drew the timeline back by, by 62.5% while the latency glides, to a tenth after a wait,
// and never to nothing.
std::string TimingRule::checkPair (const Note& a, const Note& b) const
{
    const auto distanceMs = b.streamMs - a.streamMs, dueDistanceMs = *b.dueMs - *a.dueMs;
    if (distanceMs <= 0.0)
        return {};
    double floor = 1.0;
    for (auto k = a.block; k <= b.block; ++k)
        floor = std::min (floor, blocks[k].floor);
    const auto& later = blocks[b.block];
    const auto jitterMs = a.block == b.block ? 0.0 : std::max (0.0, blocks[a.block].anchorMs - (later.calledMs - later.streamMs));
    if (dueDistanceMs > 0.0 && dueDistanceMs >= floor * distanceMs - jitterMs - intervalResolutionMs)
        return {};
    const auto& earlier = blocks[a.block];
    return std::to_string (distanceMs) + " ms apart in the host's playing are due " + std::to_string (dueDistanceMs) + " ms apart (at least "
           + std::to_string (floor) + " of it less " + std::to_string (jitterMs) + " ms the host's calls drew back); played in blocks called "
           + std::to_string (later.calledMs - earlier.calledMs) + " ms apart, " + std::to_string (later.streamMs - earlier.streamMs)
           + " ms apart in the host's playing; " + describe (a) + ", " + describe (b);
}

std::string TimingRule::describe (const Note& n) const
{
    const auto& block = blocks[n.block];
    return "message " + juce::String::toHexString (n.name).toStdString() + " of block " + std::to_string (n.block) + " (of "
           + std::to_string (blocks.size()) + ", called at " + ms (block.calledMs) + ", returned " + ms (block.returnedMs - block.calledMs)
           + " later), " + std::to_string (n.streamMs - block.streamMs) + " ms into it, due " + std::to_string (*n.dueMs - block.calledMs)
           + " ms after its call";
}

std::string TimingRule::ms (double value) { return std::to_string ((int) std::lround (value)) + " ms"; }

std::string TimingRule::describe (const std::vector<HandOverLog::HandedOver>& handed, double fromMs)
{
    std::string all = "; the block's messages, due after its call:";
    for (size_t k = 0; k < handed.size() && k < 24; ++k)
        all += "\n   " + handed[k].message.getDescription().toStdString() + " " + std::to_string (handed[k].dueMs - fromMs) + " ms";
    return all;
}
}
