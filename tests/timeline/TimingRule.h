#pragma once

#include "tests/timeline/ArrivalNames.h"
#include "tests/timeline/HandOverLog.h"
#include "tests/timeline/Verdict.h"
#include <functional>
#include <optional>
#include <vector>

namespace randomSession
{
// Rule 1 (timing), with the rule's own numbers: a message of the host's playing is due at its
// block's time plus its sample position plus the latency in effect. The latency in effect
// reaches a new setting within 2 s while the host plays on, its intervals meanwhile stretched
// or shrunk by 62.5% at most, and exactly from the next transport start or preparation (unless
// that would put a message before one sent earlier). A wait for the engine's lock leaves no delay
// 2 s after it ended, and no interval after it shorter than a tenth of the host's; no render or
// change makes two of the host's messages that were apart one instant. Nothing is due more than
// 1 s ahead of the host's calls, and an offline-rendered block takes no time: what it sends is
// due as it is handed over, and real-time playing afterwards waits behind none of it.
//
// Times are judged on the due times the audio side hands its messages over with, against the
// host's calls as the session made them. A block's time lies between its call and its return;
// a block whose clock was read late (a busy machine) may leave the blocks after it as late, so
// the host's own lateness, measured from its calls, is allowed to carry over until the stream of
// blocks starts afresh.
class TimingRule
{
public:
    // The rule's numbers: a change of the latency is made, and a wait gone, within 2 s of the
    // host's playing; meanwhile intervals shrink to 37.5% of the host's at the least (a tenth of
    // it after a wait); nothing is due more than 1 s ahead of the host's calls.
    static constexpr double backWithinMs = 2000.0;
    static constexpr double longestGlide = 0.625;
    static constexpr double shortestAfterWait = 0.1;
    static constexpr double mostAheadMs = 1000.0;
    // Due times are judged to 2 ms: the output's millisecond, and the lead it may need to find a
    // message handed over. Intervals within a block are exact.
    static constexpr double resolutionMs = 2.0, intervalResolutionMs = 0.05;

    explicit TimingRule (Verdict& v) : verdict (v) {}

    // What changes the timing, on the instrument's clock.
    void latencyChanges (double atMs, int fromMs, int toMs);
    void lockHeld (double takenMs, double letGoMs);
    // A host selection on an audio thread may find the lock held by a thread the session does
    // not follow (the instrument's input, the bank store), for less than a block: it is made by
    // one of the two blocks after it.
    void hostSelection (double atMs);
    // A transport start, a preparation to play, the end of a render: exact from the next block.
    void startsAfresh (double atMs, int latencyMs);
    // A way change, a stop or a pause: the host's messages on either side are not compared.
    void segmentEnds() { ++segment; }

    struct Call
    {
        double calledMs, returnedMs, lengthMs;
        int latencyMs;
        bool offline;
    };
    struct Played
    {
        ArrivalId name;
        double offsetMs;  // its sample in the block
    };
    // A block the host played, the host's timed messages in it (real-time blocks that reach the
    // instrument), and what the audio side handed over for it, its automation before it included.
    // seq: where the block lies among everything the plug-in took.
    void blockPlayed (const Call& call, const std::vector<Played>& played, const std::vector<HandOverLog::HandedOver>& handed, juce::int64 seq);
    // What the audio side handed over outside the host's blocks (the rest as the host stops its
    // audio): what follows comes after it.
    void handedOverOutsideBlocks (const std::vector<HandOverLog::HandedOver>& handed);

    // Once what was handed over has arrived: intervals, and the exact starts, whose exception
    // (what was sent earlier arrived later than the start's time) asks the arrivals.
    void checkIntervals();
    void checkStarts (const std::function<double (juce::int64 seq)>& lastArrivalTakenBeforeMs);
    // Every wait and latency change so far has had its time: a delay that lasts shows from here.
    bool settled (double nowMs) const;

private:
    // A change (from and until its time) or a wait (from its start until it ended), on the
    // instrument's clock.
    struct Window { double fromMs, untilMs; int latencyMs; };
    struct Block
    {
        double calledMs, returnedMs, streamMs, anchorMs;
        int segment;
        double floor;  // of an interval that reaches into it: 1 (no change), 0.375 or 0.1
    };
    struct Note
    {
        ArrivalId name;
        size_t block;
        double streamMs;
        int segment;
        std::optional<double> dueMs;
    };
    struct Start
    {
        ArrivalId name;
        double calledMs, returnedMs, dueMs, latestEarlierDueMs, distanceMs;
        int latencyMs;
        juce::int64 seq;
    };

    double streamAfter (double atMs) const;
    bool acts (const Window& w, double calledMs, double atStreamMs, double earlierMs) const;
    int latencyAllowed (double calledMs, double atStreamMs, int latencyMs) const;
    double waitAllowanceMs (double calledMs, double atStreamMs, double blockMs) const;
    double floorAt (double calledMs, double atStreamMs) const;
    void checkRealTime (const Call& call, const Block& block, const std::vector<HandOverLog::HandedOver>& handed);
    void checkOffline (const Call& call, const std::vector<HandOverLog::HandedOver>& handed);
    void checkAhead (const Call& call, const std::vector<HandOverLog::HandedOver>& handed);
    void followNotes (const std::vector<Played>& played, const std::vector<HandOverLog::HandedOver>& handed);
    void followEarlierMessages (const Call& call);
    void noteStart (const Call& call, const std::vector<Played>& played, const std::vector<HandOverLog::HandedOver>& handed, juce::int64 seq);
    std::string checkPair (const Note& a, const Note& b) const;
    static std::string describe (const std::vector<HandOverLog::HandedOver>& handed, double fromMs);
    std::string describe (const Note& note) const;
    static std::string ms (double value);

    Verdict& verdict;
    std::vector<Window> latencyWindows, lockWaits, selectionWaits;
    std::vector<Block> blocks;
    std::vector<Note> notes;
    std::vector<Start> starts;
    int segment = 0;
    double streamMs = 0.0, anchorMs = -1.0e300;  // the host's playing so far, and its lateness at the latest
    int lastRunLatencyMs = 0;
    bool startPending = false;
    double latestDueMs = -1.0e300, latestDueStreamMs = 0.0;  // of what real-time blocks and the host's stops handed over
};
}
