#include "engine/state/InstrumentReports.h"
#include <gtest/gtest.h>
#include <map>
#include <vector>

// Rule 4d: a report of the instrument's folds in as the instrument took it, judged by what of the
// plug-in's landed on the instrument after the report left it (or has not landed yet).
namespace
{
// A report that came alone: made as it left, at 100 ms.
constexpr InstrumentReports::Dating at100 { 100.0, 100.0 };

struct Folding
{
    // What the taker of the log ends with.
    struct Result
    {
        int location = -1;
        std::map<int, int> values;
        bool edited = false;
    };

    Result take()
    {
        Result result;
        log.takeWaiting ([&] (const EditStateLog::Barrier& b, const juce::uint8*) { if (b.movesLocation) result.location = b.bank * 99 + b.program;
                                                                                      result.edited = result.edited || b.changesEditBuffer(); },
                         [&] (int id, juce::uint8 value) { result.values[id] = value; });
        return result;
    }

    static EditStateLog::Barrier choice (int bank, int program)
    {
        EditStateLog::Barrier b;
        b.bank = bank;
        b.program = program;
        b.movesLocation = b.loadsSlot = true;
        return b;
    }

    WireReport wire;
    EditStateLog log;
    InstrumentReports reports { wire, log };
};
}

// The instrument's choice at 100 ms, against the plug-in's edits and selections by when they
// landed: before it (taken under it), after it or not yet (kept on top of it). A location the
// plug-in selected after it outweighs it; an edit buffer the plug-in dumped after it leaves the
// instrument at its location with the plug-in's edit buffer.
TEST (InstrumentReports, TheInstrumentsChoiceIsTakenWithWhatLandedAfterItOnTop)
{
    using Selection = WireReport::Selection;
    struct Case { const char* what; double editLandsMs; bool editLands; Selection selectionAfter; bool moves, loads, valueKept; };
    const Case cases[] {
        { "the value landed before the choice", 90.0, true, Selection::none, true, true, false },
        { "the value landed after the choice", 110.0, true, Selection::none, true, true, true },
        { "the value has not landed yet", 0.0, false, Selection::none, true, true, true },
        { "the plug-in's location landed after the choice", 90.0, true, Selection::location, false, false, false },
        { "the plug-in's edit-buffer dump landed after the choice", 90.0, true, Selection::editBufferDump, true, false, false },
    };
    for (const auto& c : cases)
    {
        Folding f;
        f.wire.handedEdit (7, 42);
        if (c.editLands)
            f.wire.landedEdit (7, true, c.editLandsMs);
        f.wire.handedSelection (c.selectionAfter);
        f.wire.landedSelection (c.selectionAfter, true, 120.0);
        EXPECT_EQ (f.reports.takeSelection (Folding::choice (3, 9), at100).taken, c.moves) << c.what;
        const auto result = f.take();
        EXPECT_EQ (result.location, c.moves ? 3 * 99 + 9 : -1) << c.what;
        EXPECT_EQ (result.edited, c.loads) << c.what;
        EXPECT_EQ (result.values.count (7) == 1 && result.values.at (7) == 42, c.valueKept) << c.what;
    }
}

// A selection of the plug-in's still in flight (its driver held up) leaves the instrument on the
// plug-in's choice: the instrument's choice and its dump are not taken, but a program dumped from
// its memory still reaches its bank slot.
TEST (InstrumentReports, ASelectionInFlightOutweighsTheInstrumentsReports)
{
    Folding f;
    f.wire.handedSelection (WireReport::Selection::location);
    EXPECT_FALSE (f.reports.takeSelection (Folding::choice (1, 2), at100).taken);
    EditStateLog::Barrier dump = Folding::choice (2, 5);
    dump.loadsSlot = false;
    dump.recordToSlot = dump.recordToEditBuffer = true;
    std::array<juce::uint8, EditStateLog::recordSize> record {};
    EXPECT_FALSE (f.reports.takeRecord (dump, record.data(), at100));
    bool stored = false, edited = false;
    f.log.takeWaiting ([&] (const EditStateLog::Barrier& b, const juce::uint8*) { stored = b.recordToSlot; edited = b.changesEditBuffer() || b.movesLocation; },
                       [] (int, juce::uint8) {});
    EXPECT_TRUE (stored);
    EXPECT_FALSE (edited);
}

// A knob turned on the instrument gives way to the plug-in's value of that byte, or a selection,
// landing after it; a value of another byte does not matter.
TEST (InstrumentReports, AKnobGivesWayToWhatLandedOnItsByteAfterIt)
{
    Folding f;
    f.wire.handedEdit (4, 1);
    f.wire.landedEdit (4, true, 150.0);
    f.wire.handedEdit (5, 1);
    f.wire.landedEdit (5, true, 50.0);
    EXPECT_FALSE (f.reports.takeValue (4, 60, at100).taken);
    EXPECT_TRUE (f.reports.takeValue (5, 70, at100).taken);
    EXPECT_TRUE (f.reports.takeValue (6, 80, at100).taken);
    const auto result = f.take();
    EXPECT_EQ (result.values.count (4), 0u);
    EXPECT_EQ (result.values.at (5), 70);
    EXPECT_EQ (result.values.at (6), 80);
}

// An NRPN the output left out whole (the instrument held that value already) did not land: the
// instrument's choice before it takes the program's byte, as the instrument does.
TEST (InstrumentReports, AValueLeftOutOnTheWireDidNotLand)
{
    Folding f;
    f.wire.handedEdit (7, 42);
    f.wire.landedEdit (7, true, 50.0);
    f.wire.handedEdit (7, 42);
    f.wire.landedEdit (7, false, 0.0);  // left out: the instrument held 42 from 50 ms on
    EXPECT_TRUE (f.reports.takeSelection (Folding::choice (0, 1), at100).taken);
    EXPECT_EQ (f.take().values.count (7), 0u);
}

// A choice that waited in the instrument's output was made between 50 and 100 ms. The plug-in's
// location (or edit-buffer dump, or edit) landing in between leaves the plug-in's own in the
// plug-in, sent again so that the instrument ends on it too; landing before, the choice is taken;
// after (or not yet), the plug-in's holds on the instrument as it is, unless its Bank Select
// landed before the choice and only its Program Change after.
TEST (InstrumentReports, ThePlugInsOwnThatLandedWhileTheReportWaitedIsKeptAndSentAgain)
{
    using Selection = WireReport::Selection;
    constexpr InstrumentReports::Dating waited { 100.0, 50.0 };
    struct Case { const char* what; Selection selection; int byte; double landsMs; bool lands; bool taken, sendsLocation, sendsEditBuffer; };
    const Case cases[] {
        { "location before", Selection::location, -1, 40.0, true, true, false, false },
        { "location while it waited", Selection::location, -1, 70.0, true, false, true, true },
        { "location after", Selection::location, -1, 120.0, true, false, false, false },
        { "location not yet", Selection::location, -1, 0.0, false, false, false, false },
        { "edit-buffer dump while it waited", Selection::editBufferDump, -1, 70.0, true, true, false, true },
        { "edit while it waited", Selection::none, 7, 70.0, true, true, false, true },
        { "edit after", Selection::none, 7, 120.0, true, true, false, false },
        { "bank select while it waited, its program change after", Selection::bankSelect, -1, 70.0, true, false, true, true },
    };
    for (const auto& c : cases)
    {
        Folding f;
        // A location leaves as its Bank Select, then its Program Change.
        const bool location = c.selection == Selection::location;
        if (location)
            f.wire.handedSelection (Selection::bankSelect);
        f.wire.handedSelection (c.selection);
        f.wire.handedEdit (c.byte, 42);
        if (c.lands)
        {
            if (location)
                f.wire.landedSelection (Selection::bankSelect, true, c.landsMs);
            f.wire.landedSelection (c.selection, true, c.landsMs);
            f.wire.landedEdit (c.byte, true, c.landsMs);
        }
        if (c.selection == Selection::bankSelect)
        {
            f.wire.handedSelection (Selection::location);
            f.wire.landedSelection (Selection::location, true, 120.0);
        }
        const auto outcome = f.reports.takeSelection (Folding::choice (3, 9), waited);
        EXPECT_EQ (outcome.taken, c.taken) << c.what;
        EXPECT_EQ (outcome.sendLocation, c.sendsLocation) << c.what;
        EXPECT_EQ (outcome.sendEditBuffer, c.sendsEditBuffer) << c.what;
    }
}

// A knob turned while the plug-in's value of its byte landed: the value is kept and sent again.
// A dump of the instrument's tells and changes nothing there: nothing is sent again for it.
TEST (InstrumentReports, AKnobThatWaitedIsAnsweredWithThePlugInsValueAndADumpWithNothing)
{
    constexpr InstrumentReports::Dating waited { 100.0, 50.0 };
    Folding f;
    f.wire.handedEdit (4, 1);
    f.wire.landedEdit (4, true, 70.0);
    const auto knob = f.reports.takeValue (4, 60, waited);
    EXPECT_FALSE (knob.taken);
    EXPECT_TRUE (knob.sendValue);
    f.wire.handedSelection (WireReport::Selection::location);
    f.wire.landedSelection (WireReport::Selection::location, true, 70.0);
    EditStateLog::Barrier dump;
    dump.recordToEditBuffer = true;
    std::array<juce::uint8, EditStateLog::recordSize> record {};
    EXPECT_FALSE (f.reports.takeRecord (dump, record.data(), waited));
}

// When the instrument made what arrives: alone or behind short messages, as it arrived; in a run
// of back-to-back arrivals with a dump in it, no sooner than the first of the run began to leave.
TEST (InstrumentSendTimes, AMessageBackToBackBehindOthersWasMadeNoSoonerThanTheFirstBegan)
{
    const juce::uint8 programChange[] { 0xc0, 5 }, knob[] { 0xb0, 99, 1 };
    std::vector<juce::uint8> dump (1180, 0x10);
    dump.front() = 0xf0;
    dump.back() = 0xf7;
    const auto wireMs = [] (int bytes) { return 1000.0 * bytes / MidiBytes::dinBytesPerSecond; };
    const auto dumpMs = wireMs (1180), knobMs = wireMs (3), programChangeMs = wireMs (2), noteMs = wireMs (3);

    InstrumentSendTimes times;
    // A short message alone: made no later than it arrived, and no sooner than it would have
    // begun to leave on a DIN wire; behind another, no sooner than that one began.
    const auto alone = times.sentSince (knob, 3, 1000.0);
    EXPECT_DOUBLE_EQ (alone.sinceMs, 1000.0);
    EXPECT_DOUBLE_EQ (alone.earliestMs, 1000.0 - knobMs);
    const auto behindAShortOne = times.sentSince (programChange, 2, 1000.0 + programChangeMs);
    EXPECT_DOUBLE_EQ (behindAShortOne.sinceMs, 1000.0 + programChangeMs);
    EXPECT_DOUBLE_EQ (behindAShortOne.earliestMs, 1000.0 - knobMs);

    const auto dumped = times.sentSince (dump.data(), (int) dump.size(), 5000.0);
    EXPECT_DOUBLE_EQ (dumped.sinceMs, 5000.0 - dumpMs);
    const auto behind = times.sentSince (programChange, 2, 5000.0 + programChangeMs);
    EXPECT_GT (behind.sinceMs, 5000.0);
    EXPECT_DOUBLE_EQ (behind.earliestMs, 5000.0 - dumpMs);

    const auto later = times.sentSince (programChange, 2, 9000.0);
    EXPECT_DOUBLE_EQ (later.sinceMs, 9000.0);
    EXPECT_DOUBLE_EQ (later.earliestMs, 9000.0 - programChangeMs);

    const juce::uint8 noteOn[] { 0x90, 60, 100 };
    times.sentSince (noteOn, 3, 12000.0);
    const auto dumpBehindANote = times.sentSince (dump.data(), (int) dump.size(), 12000.0 + dumpMs);
    EXPECT_DOUBLE_EQ (dumpBehindANote.sinceMs, 12000.0);
    EXPECT_DOUBLE_EQ (dumpBehindANote.earliestMs, 12000.0 - noteMs);
}
