#include "tests/timeline/OrderRule.h"
#include <limits>

namespace randomSession
{
// Each name at its first arrival, against what arrived before it that was taken after it.
void OrderRule::arrived (const Arrival& a)
{
    if (a.name == 0 || ! a.first)
        return;
    const auto found = takenByName.find (a.name);
    if (found == takenByName.end())
        return;
    const auto& t = found->second;
    const auto i = a.instrument;
    if (copies && (i != t.port || t.otherChannel))
        return;
    const auto text = describePlace (t);
    if (t.kind == Kind::selection)
        verdict.expect (anyArrived[i].seq <= t.last, "rule 2 (order): something taken after a program selection was due before it: on " + portName (i) + ", "
                                                         + anyArrived[i].text + " arrived before " + text);
    if (t.kind == Kind::value)
    {
        verdict.expect (selectionArrived[i].seq <= t.last, "rule 2 (order): a program selection taken after an edit was due before it: on " + portName (i)
                                                               + ", " + selectionArrived[i].text + " arrived before " + text);
        auto& sameParameter = valueArrived[i][t.parameter];
        verdict.expect (sameParameter.seq <= t.last, "rule 2 (order): a value was due before an earlier value of its parameter: on " + portName (i) + ", "
                                                         + sameParameter.text + " arrived before " + text);
        sameParameter.follow (t.first, text);
    }
    anyArrived[i].follow (t.first, text);
    if (t.kind == Kind::selection)
        selectionArrived[i].follow (t.first, text);
}

void OrderRule::newPeriod()
{
    takenByName.clear();
    copies = false;
    for (int i = 0; i < 2; ++i)
    {
        anyArrived[i] = selectionArrived[i] = {};
        valueArrived[i].clear();
    }
}

double OrderRule::lastArrivalTakenBeforeMs (juce::int64 seq, int port, const ArrivalLog& arrivals) const
{
    auto latest = -std::numeric_limits<double>::infinity();
    for (const auto& [name, taken] : takenByName)
        if (taken.last < seq)
            latest = std::max (latest, arrivals.lastArrivalMs (port, name));
    return latest;
}

// A panel edit waits only for what the rule puts it after: its rightful time is its call, or
// the due time of an earlier value of its parameter or an earlier selection when later, or of a
// system-exclusive message that arrived before it (dumps and requests, whose names a port change
// may have lost, and the bank send's). A value of another parameter that the audio side handed
// over before the edit, due after that time, arrives after the edit at least once.
void OrderRule::checkPanelEdits (int port, int portEpoch, const ArrivalLog& arrivals)
{
    for (const auto& [name, edit] : takenByName)
    {
        const auto own = arrivals.firstPosition (port, name);
        if (! edit.panelEdit || edit.portEpoch != portEpoch || ! own.has_value())
            continue;
        const auto rightful = std::max (rightfulMs (edit, port, arrivals), arrivals.lastSysexBeforeMs (port, *own));
        for (size_t h = 0; h < edit.handOversBefore && h < probe.size(); ++h)
        {
            const auto other = nameOfHandOver (h);
            if (! isNrpnId (other) || parameterOfNrpnId (other) == edit.parameter || probe.at (h).dueMs <= rightful + 2.0)
                continue;
            const auto otherLast = arrivals.lastPosition (port, other);
            verdict.expect (! otherLast.has_value() || *otherLast > *own,
                            "rule 2 (order): a panel edit waited for the host's automation of another parameter: " + describe (edit) + " arrived after parameter "
                                + std::to_string (parameterOfNrpnId (other)) + ", due " + std::to_string (probe.at (h).dueMs - rightful) + " ms after the edit's rightful time");
        }
    }
}

double OrderRule::rightfulMs (const Taken& edit, int port, const ArrivalLog& arrivals) const
{
    auto rightful = edit.calledMs;
    for (const auto& [name, earlier] : takenByName)
        if (earlier.last < edit.first && (earlier.kind == Kind::selection || (earlier.kind == Kind::value && earlier.parameter == edit.parameter)))
            rightful = std::max (rightful, dueOf (earlier, port, arrivals));
    return rightful;
}

// The audio side's due time from the probe; another thread's is no later than its arrival.
double OrderRule::dueOf (const Taken& earlier, int port, const ArrivalLog& arrivals) const
{
    if (! earlier.audioSide)
        return arrivals.lastArrivalMs (port, earlier.name);
    for (auto h = earlier.handOversBefore; h < probe.size(); ++h)
        if (nameOfHandOver (h) == earlier.name)
            return probe.at (h).dueMs;
    return -std::numeric_limits<double>::infinity();
}

// The name of the NRPN whose first controller is the hand-over, or of the program change.
ArrivalId OrderRule::nameOfHandOver (size_t h) const
{
    const auto log = probe.entries();
    const auto& m = log[h].message;
    if (m.isProgramChange())
        return programId (m.getProgramChangeNumber());
    if (! m.isControllerOfType (99) || h + 3 >= log.size())
        return 0;
    const auto nrpn = m.getControllerValue() * 128 + log[h + 1].message.getControllerValue();
    return nrpnId (nrpnMap.parameterOfNrpn (nrpn), log[h + 2].message.getControllerValue() * 128 + log[h + 3].message.getControllerValue());
}

std::string OrderRule::describe (const Taken& t)
{
    if (isNrpnId (t.name))
        return std::string (t.panelEdit ? "the panel's " : "the host's ") + "parameter " + std::to_string (t.parameter) + " = " + std::to_string (t.name & 0xffff);
    if (isProgramId (t.name))
        return "program change " + std::to_string (t.name & 0xffff);
    if ((t.name >> 40) == (dumpId (0, 0) >> 40))
        return "edit-buffer dump " + std::to_string (t.name & 0xffff);
    if ((t.name >> 40) == (requestId (0, 0) >> 40))
        return "edit-buffer request " + std::to_string (t.name & 0xffff);
    return "the host's message " + std::to_string (t.name);
}
std::string OrderRule::describePlace (const Taken& t) { return describe (t) + " [taken " + std::to_string (t.first) + "-" + std::to_string (t.last) + " at " + std::to_string ((int) t.calledMs) + " ms]"; }
}
