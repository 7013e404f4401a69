#pragma once

#include "tests/timeline/HandOverLog.h"
#include <algorithm>
#include <map>

// The latest time the output may rightly give what threads other than the audio side hand over
// (the message thread's host values and program changes, the panel's edits, program changes and
// dumps): a value is due no sooner than the latest value of the same parameter and the latest
// program selection in flight, from either side; a selection no sooner than every value and
// selection in flight; a host value asked for with a latency also no sooner than the delayed
// sends of other threads before it. The audio side's hand-overs are read from its log with their
// due times; another thread's are placed from the time its call returned, so that no time is
// earlier than the one the output rightly gives.
class OtherThreadsPlacement
{
public:
    explicit OtherThreadsPlacement (const HandOverLog& audioSide) : log (audioSide) {}

    // A value of the NRPN, handed over by a call that returned at returnedMs and asked to be due
    // latencyMs later. Only while no audio thread hands over anything.
    double value (int nrpn, double returnedMs, int latencyMs)
    {
        followAudioSide();
        auto dueMs = std::max ({ returnedMs + latencyMs, valueDueMs (nrpn), selectionDueMs });
        if (latencyMs > 0)
            dueMs = inOrderDueMs = std::max (dueMs, inOrderDueMs);
        noteValue (nrpn, dueMs);
        return dueMs;
    }

    // A program change or an edit-buffer dump, handed over by a call that returned at returnedMs.
    double selection (double returnedMs)
    {
        followAudioSide();
        const auto dueMs = std::max (returnedMs, editsDueMs);
        noteSelection (dueMs);
        return dueMs;
    }

private:
    static constexpr double never = -1.0e300;

    void followAudioSide()
    {
        for (; read < log.log.size(); ++read)
        {
            const auto& m = log.log[read].message;
            if (m.isControllerOfType (99) && read + 1 < log.log.size())
                noteValue (m.getControllerValue() * 128 + log.log[read + 1].message.getControllerValue(), log.log[read].dueMs);
            else if (m.isProgramChange() || m.isControllerOfType (32))
                noteSelection (log.log[read].dueMs);
        }
    }

    double valueDueMs (int nrpn) const
    {
        const auto found = valuesDueMs.find (nrpn);
        return found != valuesDueMs.end() ? found->second : never;
    }

    void noteValue (int nrpn, double dueMs)
    {
        valuesDueMs[nrpn] = std::max (valueDueMs (nrpn), dueMs);
        editsDueMs = std::max (editsDueMs, dueMs);
    }

    void noteSelection (double dueMs)
    {
        selectionDueMs = std::max (selectionDueMs, dueMs);
        editsDueMs = std::max (editsDueMs, dueMs);
    }

    const HandOverLog& log;
    size_t read = 0;
    std::map<int, double> valuesDueMs;  // by NRPN number
    double selectionDueMs = never, editsDueMs = never, inOrderDueMs = never;
};
