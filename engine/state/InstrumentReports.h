#pragma once

#include "engine/output/WireReport.h"
#include "engine/state/EditStateLog.h"
#include "engine/state/InstrumentSendTimes.h"

// Rule 4d (agreement where the plug-in's and the instrument's changes cross): a report of the
// instrument's own tells of the instrument as it was when it sent it (dated on the output's
// clock). What of the plug-in's lands on the instrument after that (or has not landed yet) holds
// on top of it there, and so it does in the plug-in:
// - a location the plug-in selects that lands after it leaves the instrument on the plug-in's
//   choice: a program chosen there, or an edit buffer dumped from there, is not taken (the
//   plug-in already holds what the instrument ends on);
// - an edit buffer the plug-in dumps that lands after it leaves the instrument at the location
//   chosen there but with the plug-in's edit buffer: the location is taken, not its program;
// - otherwise the instrument's program (or edit buffer) is taken, and every value of the
//   plug-in's that lands after it is set again on top of it;
// - a knob turned there is not taken where a value of the plug-in's for that byte, or a selection,
//   lands after it.
// A program dumped from the instrument's memory is stored in its bank slot either way.
// A report that waited in the instrument's output behind others was made at some moment between
// its two datings. Where something of the plug-in's landed in between, the plug-in keeps its own,
// and where the report changed the instrument (a choice, a knob) the way sends the plug-in's own
// again (Outcome), so that the instrument ends on it whichever it took last. So it does where the
// instrument's choice came between the Bank Select and the Program Change of the plug-in's.
//
// Placer only (its turn keeps the wire report and the log in step: everything the plug-in handed
// over before the report was placed, nothing after).
class InstrumentReports
{
public:
    using Dating = InstrumentSendTimes::Dating;

    struct Outcome
    {
        bool taken = false;
        // What of the plug-in's the instrument may have lost to the report: to be sent again.
        bool sendLocation = false, sendEditBuffer = false, sendValue = false;
    };

    InstrumentReports (const WireReport& w, EditStateLog& l) noexcept : wire (w), log (l) {}

    Outcome takeSelection (const EditStateLog::Barrier& barrier, Dating sent) noexcept
    {
        return takeBarrier (barrier, nullptr, sent, true);
    }

    // A dump tells of the instrument and changes nothing there: nothing is sent again for it.
    bool takeRecord (const EditStateLog::Barrier& barrier, const juce::uint8* record, Dating sent) noexcept
    {
        return takeBarrier (barrier, record, sent, false).taken;
    }

    Outcome takeValue (int id, int value, Dating sent) noexcept
    {
        Outcome outcome;
        if (wire.selectionLandsAfter (sent.earliestMs) || wire.editLandsAfter (id, sent.earliestMs))
        {
            outcome.sendValue = ! (wire.selectionLandsAfter (sent.sinceMs) || wire.editLandsAfter (id, sent.sinceMs));
            return outcome;
        }
        log.addValue (id, (juce::uint8) value);
        outcome.taken = true;
        return outcome;
    }

private:
    Outcome takeBarrier (const EditStateLog::Barrier& barrier, const juce::uint8* record, Dating sent, bool changesInstrument) noexcept
    {
        Outcome outcome;
        if (wire.locationLandsAfter (sent.earliestMs))
        {
            if (barrier.recordToSlot)
                log.addBarrier (storeOnly (barrier), record);
            const bool mayHoldTheReport = ! wire.locationLandsAfter (sent.sinceMs) || wire.locationSplitAround (sent.sinceMs);
            outcome.sendLocation = outcome.sendEditBuffer = changesInstrument && mayHoldTheReport;
            return outcome;
        }
        if (wire.selectionLandsAfter (sent.earliestMs))
        {
            outcome.taken = takeBeneathADump (barrier, record);
            outcome.sendEditBuffer = changesInstrument && ! wire.selectionLandsAfter (sent.sinceMs);
            return outcome;
        }
        if (! log.addBarrier (barrier, record))
            return outcome;
        outcome.taken = true;
        for (int id = 0; id < EditStateLog::recordSize; ++id)
            if (wire.editLandsAfter (id, sent.earliestMs))
            {
                log.addValue (id, (juce::uint8) wire.lastEditValue (id));
                outcome.sendEditBuffer = outcome.sendEditBuffer || (changesInstrument && ! wire.editLandsAfter (id, sent.sinceMs));
            }
        return outcome;
    }

    // The edit buffer the plug-in dumped (and its edits after) stays; the move and the store hold.
    bool takeBeneathADump (EditStateLog::Barrier barrier, const juce::uint8* record) noexcept
    {
        barrier.loadsSlot = barrier.recordToEditBuffer = false;
        if (! barrier.movesLocation)
        {
            if (barrier.recordToSlot)
                log.addBarrier (barrier, record);
            return false;
        }
        return log.addBarrier (barrier, record);
    }

    static EditStateLog::Barrier storeOnly (EditStateLog::Barrier barrier) noexcept
    {
        barrier.movesLocation = barrier.loadsSlot = barrier.recordToEditBuffer = false;
        return barrier;
    }

    const WireReport& wire;
    EditStateLog& log;
};
