#pragma once

#include "engine/output/WireReport.h"
#include "engine/state/EditStateLog.h"

// Rule 4d (agreement where the plug-in's and the instrument's changes cross): a report of the
// instrument's own tells of the instrument as it was when it sent it (sinceMs, on the output's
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
// A message of the plug-in's and one of the instrument's that cross within the wire time of the
// instrument's own cannot be told apart; the instrument's is taken to have left as it arrived.
//
// Placer only (its turn keeps the wire report and the log in step: everything the plug-in handed
// over before the report was placed, nothing after).
class InstrumentReports
{
public:
    InstrumentReports (const WireReport& w, EditStateLog& l) noexcept : wire (w), log (l) {}

    // False when the report was not taken.
    bool takeSelection (const EditStateLog::Barrier& barrier, double sinceMs) noexcept
    {
        return takeBarrier (barrier, nullptr, sinceMs);
    }

    bool takeRecord (const EditStateLog::Barrier& barrier, const juce::uint8* record, double sinceMs) noexcept
    {
        return takeBarrier (barrier, record, sinceMs);
    }

    bool takeValue (int id, int value, double sinceMs) noexcept
    {
        if (wire.selectionLandsAfter (sinceMs) || wire.editLandsAfter (id, sinceMs))
            return false;
        log.addValue (id, (juce::uint8) value);
        return true;
    }

private:
    bool takeBarrier (const EditStateLog::Barrier& barrier, const juce::uint8* record, double sinceMs) noexcept
    {
        if (wire.locationLandsAfter (sinceMs))
        {
            if (barrier.recordToSlot)
                log.addBarrier (storeOnly (barrier), record);
            return false;
        }
        if (wire.selectionLandsAfter (sinceMs))
            return takeBeneathADump (barrier, record);
        if (! log.addBarrier (barrier, record))
            return false;
        for (int id = 0; id < EditStateLog::recordSize; ++id)
            if (wire.editLandsAfter (id, sinceMs))
                log.addValue (id, (juce::uint8) wire.lastEditValue (id));
        return true;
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
