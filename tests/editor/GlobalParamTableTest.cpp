/*
 * Pins the table of global settings to literal values: names, control kinds, ranges, places, NRPN
 * numbers and value texts. Two tests walk hand-written cases, some with an index or value outside
 * the table; the other two loop over every index and check relations that hold for the whole
 * table. An intended change to a row may therefore need its literal here changed too.
 */
#include "model/GlobalParamTable.h"
#include "controls/HlvContKind.h"
#include <gtest/gtest.h>

namespace
{
// One expected row. The minimum has no field because the test expects 0 for every row.
struct RowCase
{
    int index;
    const char* name;
    int kind, maximum, x, y, width, height, labelX;
};

const RowCase rowCases[] =
{
    { 0, "Coarse", HLVCONT_KNOB, 24, 44, 50, 64, 65, GlobalParamTable::noLabel },
    { 1, "Fine", HLVCONT_KNOB, 100, 114, 50, 64, 65, GlobalParamTable::noLabel },
    { 2, "MIDI Channel:", HLVCONT_MENU, 16, 340, 50, 100, 30, 220 },
    { 4, "MIDI Clock Cable", HLVCONT_MENU, 2, 580, 78, 100, 30, 460 },
    { 7, "MIDI Controller Enable", HLVCONT_TOGGLE, 1, 410, 128, 40, 30, 260 },
    { 8, "MIDI SysEx Enable", HLVCONT_TOGGLE, 1, 170, 196, 40, 30, 20 },
    { 11, "Local Control", HLVCONT_TOGGLE, 1, -1000, -1000, 40, 30, GlobalParamTable::noLabel },
    { 16, "Pedal Function", HLVCONT_MENU, 5, 620, 162, 100, 30, 500 },
    { 18, "Pressure Enable", HLVCONT_TOGGLE, 1, 410, 196, 40, 24, 260 },
    { 20, "Velocity Curve", HLVCONT_MENU, 3, 380, 230, 100, 30, 260 },
    // Outside the table: a hidden, nameless menu row.
    { -1, "", HLVCONT_MENU, 1, -1000, -1000, 40, 30, GlobalParamTable::noLabel },
    { 21, "", HLVCONT_MENU, 1, -1000, -1000, 40, 30, GlobalParamTable::noLabel },
};

struct TextCase
{
    int index, value;
    const char* text;
};

// Knob texts count from the middle: Coarse 24 gives 24 - 12 = 12, Fine 0 gives 0 - 50 = -50. A
// menu value without a text falls back to its number, as in { 3, 5 }. The channel differs: -3
// still becomes "CHANNEL -3", while 17 gives an empty text.
const TextCase textCases[] =
{
    { 0, 0, "-12" }, { 0, 12, "0" }, { 0, 24, "12" },
    { 1, 0, "-50" }, { 1, 100, "50" }, { 1, 50, "0" },
    { 2, 0, "ALL CHANNELS" }, { 2, 16, "CHANNEL 16" }, { 2, 1, "CHANNEL 1" }, { 2, 17, "" },
    { 2, -3, "CHANNEL -3" },
    { 3, 4, "Slave No S/S" }, { 3, 5, "5" },
    { 4, 2, "MIDI port 2" }, { 4, 3, "MIDI port 1+2" },   // beyond the maximum, still named
    { 5, 0, "NRPN" }, { 6, 1, "NRPN only" }, { 9, 0, "NONE" }, { 10, 3, "MIDI+USB" },
    { 7, 1, "1" }, { 8, 0, "0" }, { 11, 1, "1" },          // switches show numbers
    { 12, 1, "Mono" }, { 12, -1, "-1" },                   // a negative byte
    { 13, 2, "Jump" }, { 14, 1, "Reversed" }, { 15, 2, "Sequencer Start/Stop" },
    { 16, 5, "Filter 1+2 Half" }, { 16, 7, "7" },
    { 17, 0, "Normal" }, { 19, 3, "Curve 4" }, { 20, 0, "Curve 1" }, { 20, 4, "4" },
};
}

TEST (GlobalParamTable, RowsGiveNameKindRangeAndPlace)
{
    for (const auto& c : rowCases)
    {
        SCOPED_TRACE (c.index);
        EXPECT_EQ (getGlobalParamName (c.index), c.name);
        EXPECT_EQ (getGlobalParamKind (c.index), c.kind);
        EXPECT_EQ (getGlobalParamMin (c.index), 0);
        EXPECT_EQ (getGlobalParamMax (c.index), c.maximum);
        EXPECT_EQ (getGlobalParamX (c.index), c.x);
        EXPECT_EQ (getGlobalParamY (c.index), c.y);
        EXPECT_EQ (getGlobalParamWidth (c.index), c.width);
        EXPECT_EQ (getGlobalParamHeight (c.index), c.height);
        EXPECT_EQ (getGlobalParamLabelX (c.index), c.labelX);
    }
}

TEST (GlobalParamTable, LabelsSitLeftOfTheirRows)
{
    for (int i = 0; i < GlobalParamTable::numGlobals; ++i)
    {
        SCOPED_TRACE (i);
        // noLabel is a marker and not a position, so a gap worked out from it would mean nothing.
        if (getGlobalParamLabelX (i) == GlobalParamTable::noLabel)
            continue;
        // Switches keep a wider gap than menus: MIDI SysEx Enable has 170 - 20 = 150, MIDI Clock
        // Cable 580 - 460 = 120.
        const int gap = getGlobalParamKind (i) == HLVCONT_TOGGLE ? 150 : 120;
        EXPECT_EQ (getGlobalParamX (i) - getGlobalParamLabelX (i), gap);
    }
}

TEST (GlobalParamTable, ValueTexts)
{
    for (const auto& c : textCases)
    {
        SCOPED_TRACE (juce::String (c.index) + ": " + juce::String (c.value));
        EXPECT_EQ (getGlobalValueText (c.index, c.value), c.text);
    }
}

TEST (GlobalParamTable, EveryValueOfEveryRowHasATextAndNrpnsFollowTheIndex)
{
    for (int i = 0; i < GlobalParamTable::numGlobals; ++i)
    {
        EXPECT_EQ (getGlobalParamNrpn (i), 1024 + i);
        // Stops at the row's maximum, since a value past it may have no text, as channel 17 shows.
        for (int v = 0; v <= getGlobalParamMax (i); ++v)
            EXPECT_FALSE (getGlobalValueText (i, v).isEmpty()) << i << " " << v;
    }
}
