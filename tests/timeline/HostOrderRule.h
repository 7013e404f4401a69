#pragma once

#include "tests/timeline/ArrivalLog.h"
#include "tests/timeline/Verdict.h"
#include <map>
#include <optional>

namespace randomSession
{
// Where a message of the host's lies against the transport's clock: the ticks the transport puts
// up to it (a sample's tick before the sample's own messages), the way it was played in, and
// whether ticks reached the instrument there.
struct ClockPlace
{
    juce::int64 ticks;
    int epoch;
    bool ticksReach;
};

// The place of a message in the host's order: one for a message sent in the host's turn, a span
// for one that lies anywhere among a block's messages; and its place against the clock, when the
// host gave it one.
struct HostPlace
{
    juce::int64 first, last;
    std::optional<ClockPlace> clock;
};

// Rule 1 (timing) as it shows in what arrives: each of the host's messages is due at its block's
// time plus its sample, so what the host's threads other than the message thread sent arrives in
// the host's order (a note-off never before its note-on; pedals, wheels, expression, pressure,
// values and selections among the notes), and the clock's ticks that arrive between two of them
// are those the transport puts between them, while the way stays as it was.
class HostOrderRule
{
public:
    explicit HostOrderRule (Verdict& v) : verdict (v) {}

    // A message of the host's at its place, sent to port (noPort: where no instrument listens): a
    // note's for the session, another's for this check's time.
    void placed (ArrivalId name, const HostPlace& place, bool isNote, int port);
    // The way changed (port, bypass, render, audio, THRU): epoch ended at atMs.
    void wayChanged (int epoch, double atMs) { epochEndsMs[epoch] = atMs; }
    void arrived (const Arrival& arrival);
    void newPeriod()
    {
        periodOrder.clear();
        periodPorts.clear();
        copies = false;
    }
    // From now until the next check, the plug-in may send a choice or value again (see OrderRule):
    // one that arrives at another port than the one it was sent to has no place in the host's order.
    void copiesMayArrive() { copies = true; }

private:
    void checkTicksBefore (int i, const ClockPlace& place, double arrivedMs, const std::string& text);
    double endOfEpochMs (int epoch) const;

    Verdict& verdict;
    std::map<ArrivalId, HostPlace> noteOrder, periodOrder;
    std::map<ArrivalId, int> periodPorts;  // where each of periodOrder was sent
    bool copies = false;
    std::map<int, double> epochEndsMs;
    juce::int64 lastArrived[2] {};
    std::string lastArrivedText[2] { "nothing", "nothing" };
    std::optional<ClockPlace> lastPlaced[2];
    std::string lastPlacedText[2];
    juce::int64 ticksSincePlaced[2] {};
};
}
