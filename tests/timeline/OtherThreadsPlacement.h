#pragma once

#include "tests/timeline/ArrivalNames.h"
#include "tests/timeline/HandOverLog.h"
#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace randomSession
{
// The latest time the output may rightly give what threads other than the audio side hand over
// (the host's values from the message thread or from a worker while another plays a block, the
// panel's edits, program changes and dumps): a value is due no sooner than the latest value of the
// same parameter and the latest program selection in flight, from either side; a selection no
// sooner than every value and selection in flight; a host value also no sooner than the other
// threads' host values before it. The audio side's hand-overs are read from its log with their due
// times, another thread's are placed from the time its call returned. A host value from another
// thread is due where the audio side's timeline stands at its call (at the latency set while no
// block plays), which the test does not see: it never leaves before it is due, so its arrival
// bounds it.
// Everything is placed once it has arrived (placeAll), in the order of the calls.
class OtherThreadsPlacement
{
public:
    explicit OtherThreadsPlacement (const HandOverLog& audioSide) : log (audioSide) {}

    // Calls made while no audio thread hands over anything. A panel edit returns its number, by
    // which placeAll gives its time.
    void hostValue (int nrpn, ArrivalId name, double returnedMs) { add ({ Kind::hostValue, nrpn, returnedMs, name }); }
    size_t panelEdit (int nrpn, double returnedMs)
    {
        add ({ Kind::panelEdit, nrpn, returnedMs, 0 });
        return panelEdits++;
    }
    void selection (double returnedMs) { add ({ Kind::selection, 0, returnedMs, 0 }); }

    // Once everything handed over has arrived: the latest time each panel edit since the last
    // call may rightly be due, by its number. lastArrivalMs gives when a name last arrived
    // (minus infinity: never). Starts afresh: everything placed so far has left.
    std::vector<double> placeAll (const std::function<double (ArrivalId)>& lastArrivalMs)
    {
        followAudioSide();
        std::vector<double> rightfulMs;
        Times times;
        for (const auto& call : calls)
            rightfulMs.push_back (times.place (call, lastArrivalMs));
        calls.clear();
        panelEdits = 0;
        rightfulMs.erase (std::remove (rightfulMs.begin(), rightfulMs.end(), Times::notAnEdit), rightfulMs.end());
        return rightfulMs;
    }

private:
    enum class Kind { audioValue, audioSelection, hostValue, panelEdit, selection };

    struct Call
    {
        Kind kind;
        int nrpn;
        double ms;       // due (the audio side's), or when the call returned
        ArrivalId name;  // of a host value
    };

    // The latest due times so far, placing the calls in their order.
    struct Times
    {
        static constexpr double never = -1.0e300, notAnEdit = 1.0e300;

        double place (const Call& call, const std::function<double (ArrivalId)>& lastArrivalMs)
        {
            switch (call.kind)
            {
                case Kind::audioValue:     noteValue (call.nrpn, call.ms); break;
                case Kind::audioSelection: noteSelection (call.ms); break;
                case Kind::selection:      noteSelection (std::max (call.ms, editsDueMs)); break;
                case Kind::hostValue:
                    hostValuesDueMs = std::max ({ call.ms, valueDueMs (call.nrpn), selectionDueMs, hostValuesDueMs, lastArrivalMs (call.name) });
                    noteValue (call.nrpn, hostValuesDueMs);
                    break;
                case Kind::panelEdit:
                {
                    const auto dueMs = std::max ({ call.ms, valueDueMs (call.nrpn), selectionDueMs });
                    noteValue (call.nrpn, dueMs);
                    return dueMs;
                }
            }
            return notAnEdit;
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

        std::map<int, double> valuesDueMs;  // by NRPN number
        double selectionDueMs = never, editsDueMs = never, hostValuesDueMs = never;
    };

    void add (const Call& call)
    {
        followAudioSide();
        calls.push_back (call);
    }

    // The audio side's values and selections handed over since it last looked, in their order.
    void followAudioSide()
    {
        const auto entries = log.entries();
        for (; read < entries.size(); ++read)
        {
            const auto& m = entries[read].message;
            if (m.isControllerOfType (99) && read + 1 < entries.size())
                calls.push_back ({ Kind::audioValue, m.getControllerValue() * 128 + entries[read + 1].message.getControllerValue(), entries[read].dueMs, 0 });
            else if (m.isProgramChange() || m.isControllerOfType (32))
                calls.push_back ({ Kind::audioSelection, 0, entries[read].dueMs, 0 });
        }
    }

    const HandOverLog& log;
    size_t read = 0;
    std::vector<Call> calls;
    size_t panelEdits = 0;
};
}
