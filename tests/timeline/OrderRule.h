#pragma once

#include "tests/timeline/ArrivalLog.h"
#include "tests/timeline/HandOverLog.h"
#include "tests/timeline/Verdict.h"
#include <map>

namespace randomSession
{
// Rule 2 (order), from the rule: nothing is due before what the plug-in took earlier that it
// could change or be changed by: a value after the earlier values of its parameter, a program
// selection (bank select, program change, edit-buffer dump or request) after every edit and
// selection taken before it, and everything of the host's (and every edit) after a selection
// taken before it. Automation of another parameter never delays an edit.
//
// The plug-in takes things in the order of the session's calls (a value set on one worker while
// another plays a block lies anywhere among that block's messages). The output delivers in the
// order of the due times, so a message that arrives before one the rule puts it after was due
// before it.
class OrderRule
{
public:
    enum class Kind { value, selection, hostPlaying };

    struct Taken
    {
        ArrivalId name;
        Kind kind;
        int parameter;  // of a value
        juce::int64 first, last;  // its place among everything taken
        bool audioSide;  // handed over by the audio side, whose due times the probe gives
        bool panelEdit;
        double calledMs;
        size_t handOversBefore;  // the probe's log when it was taken
        int portEpoch;           // the output's, when it was taken
        int port;                // the output, when it was taken
        bool otherChannel;       // sent on a channel the instruments do not listen to
    };

    OrderRule (Verdict& v, const HandOverLog& audioSide) : verdict (v), probe (audioSide) {}

    // A name taken again in this check's time (a value set again while in use, which sends
    // nothing) keeps its first place.
    void took (const Taken& taken) { takenByName.emplace (taken.name, taken); }
    void arrived (const Arrival& arrival);
    // From now until the next check, the plug-in may send its own again (where a change of the
    // instrument's crossed it): what arrives at a port other than the one it was taken for, or
    // was taken on another channel (its original went unnamed), may be that copy, whose place the
    // rule does not set.
    void copiesMayArrive() { copies = true; }
    // Once everything has arrived at the output of portEpoch: no panel edit waited for the
    // automation of another parameter.
    void checkPanelEdits (int port, int portEpoch, const ArrivalLog& arrivals);
    void newPeriod();
    // The last arrival at port of what was taken before seq, in this check's time.
    double lastArrivalTakenBeforeMs (juce::int64 seq, int port, const ArrivalLog& arrivals) const;

private:
    struct Latest
    {
        juce::int64 seq = -1;
        std::string text;
        void follow (juce::int64 s, const std::string& t) { if (s > seq) { seq = s; text = t; } }
    };

    double rightfulMs (const Taken& edit, int port, const ArrivalLog& arrivals) const;
    double dueOf (const Taken& earlier, int port, const ArrivalLog& arrivals) const;
    ArrivalId nameOfHandOver (size_t h) const;
    static std::string describe (const Taken& t);
    static std::string describePlace (const Taken& t);

    Verdict& verdict;
    const HandOverLog& probe;
    const NrpnMap nrpnMap;
    std::map<ArrivalId, Taken> takenByName;
    Latest anyArrived[2], selectionArrived[2];
    std::map<int, Latest> valueArrived[2];
    bool copies = false;
};
}
