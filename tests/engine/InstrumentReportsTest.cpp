#include "engine/state/InstrumentReports.h"
#include <gtest/gtest.h>
#include <map>

// Rule 4d: a report of the instrument's folds in as the instrument took it, judged by what of the
// plug-in's landed on the instrument after the report left it (or has not landed yet).
namespace
{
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
        EXPECT_EQ (f.reports.takeSelection (Folding::choice (3, 9), 100.0), c.moves) << c.what;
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
    EXPECT_FALSE (f.reports.takeSelection (Folding::choice (1, 2), 100.0));
    EditStateLog::Barrier dump = Folding::choice (2, 5);
    dump.loadsSlot = false;
    dump.recordToSlot = dump.recordToEditBuffer = true;
    std::array<juce::uint8, EditStateLog::recordSize> record {};
    EXPECT_FALSE (f.reports.takeRecord (dump, record.data(), 100.0));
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
    EXPECT_FALSE (f.reports.takeValue (4, 60, 100.0));
    EXPECT_TRUE (f.reports.takeValue (5, 70, 100.0));
    EXPECT_TRUE (f.reports.takeValue (6, 80, 100.0));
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
    EXPECT_TRUE (f.reports.takeSelection (Folding::choice (0, 1), 100.0));
    EXPECT_EQ (f.take().values.count (7), 0u);
}
