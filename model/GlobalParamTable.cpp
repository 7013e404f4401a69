/*
 * Answers, by index, how a global parameter's row looks and what text its value shows. Layout,
 * kind and range come from one constant table through getRow, which replaces a bad index by a
 * hidden row, so the getters built on it need no check of their own. Texts take another path:
 * getGlobalValueText handles the two knobs and the channel, asks listedTexts for the rest, and
 * falls back to the plain number. The index ties table, switch cases and NRPN together, so they
 * must change as one.
 */
#include "model/GlobalParamTable.h"

namespace
{
using GlobalParamTable::hiddenPosition;
using GlobalParamTable::noLabel;

// Row kinds, the HlvContKind codes (kept here as plain numbers: the model has no GUI code).
constexpr int menuRow = 0, toggleRow = 1, knobRow = 3;

// The position in this list is the parameter's index, so a row put in the middle would shift the
// NRPN of those after it and part them from their texts. Columns follow Row: "MIDI Channel:" has
// values 0 to 16, stands at x 340, y 50, is 100 by 30, and has its label at x 220. "Local Control"
// is placed out of sight but still takes up index 11.
const GlobalParamTable::Row rows[GlobalParamTable::numGlobals] = {
    { "Coarse",                 knobRow,    24,  44,  50,  64, 65, noLabel },
    { "Fine",                   knobRow,   100, 114,  50,  64, 65, noLabel },
    { "MIDI Channel:",          menuRow,    16, 340,  50, 100, 30, 220 },
    { "MIDI Clock Mode",        menuRow,     4, 580,  50, 100, 30, 460 },
    { "MIDI Clock Cable",       menuRow,     2, 580,  78, 100, 30, 460 },
    { "MIDI Param Send",        menuRow,     2, 140, 128, 100, 30,  20 },
    { "MIDI Param Recv.",       menuRow,     3, 140, 162, 100, 30,  20 },
    { "MIDI Controller Enable", toggleRow,   1, 410, 128,  40, 30, 260 },
    { "MIDI SysEx Enable",      toggleRow,   1, 170, 196,  40, 30,  20 },
    { "MIDI SysEx Cable",       menuRow,     2, 140, 230, 100, 30,  20 },
    { "MIDI Out Select",        menuRow,     3, 140, 264, 100, 30,  20 },
    { "Local Control",          toggleRow,   1, hiddenPosition, hiddenPosition, 40, 30, noLabel },
    { "Audio Output",           menuRow,     1, 340,  78, 100, 30, 220 },
    { "Pot Mode",               menuRow,     2, 620, 128, 100, 30, 500 },
    { "Footswitch Polarity",    menuRow,     1, 620, 230, 100, 30, 500 },
    { "Footswitch Function",    menuRow,     2, 620, 264, 100, 30, 500 },
    { "Pedal Function",         menuRow,     5, 620, 162, 100, 30, 500 },
    { "Pedal Polarity",         menuRow,     1, 620, 196, 100, 30, 500 },
    { "Pressure Enable",        toggleRow,   1, 410, 196,  40, 24, 260 },
    { "Pressure Curve",         menuRow,     3, 380, 264, 100, 30, 260 },
    { "Velocity Curve",         menuRow,     3, 380, 230, 100, 30, 260 },
};

// Has static storage because getRow returns a reference to it.
const GlobalParamTable::Row outsideRow { "", menuRow, 1, hiddenPosition, hiddenPosition, 40, 30, noLabel };

// The listed texts of a row, value 0 first; rows not here show numbers.
juce::StringArray listedTexts (int index)
{
    static const juce::StringArray curves { "Curve 1", "Curve 2", "Curve 3", "Curve 4" };
    static const juce::StringArray polarity { "Normal", "Reversed" };
    // A list needs maximum + 1 texts to cover its row: row 16 has maximum 5 and six texts. The
    // toggles (7, 8, 11 and 18) have no list and show 0 or 1.
    switch (index)
    {
        case 3:  return { "OFF", "Master", "Slave", "Slave Thru", "Slave No S/S" };
        // The menu stops at "MIDI port 2"; the instrument may still report 3.
        case 4:  return { "MIDI port", "USB", "MIDI port 2", "MIDI port 1+2" };
        case 5:  return { "NRPN", "CC", "OFF" };
        case 6:  return { "All", "NRPN only", "CC only", "OFF" };
        case 9:  return { "NONE", "MIDI Port", "USB" };
        case 10: return { "OFF", "MIDI", "USB", "MIDI+USB" };
        case 12: return { "Stereo", "Mono" };
        case 13: return { "Relative", "Pass Thru", "Jump" };
        case 14: return polarity;
        case 15: return { "Sustain", "Arp Hold On/Off", "Sequencer Start/Stop" };
        case 16: return { "Breath CC#2", "Foot Cnt CC#4", "Expression CC#11", "Master Volume", "Filter 1+2 Full", "Filter 1+2 Half" };
        case 17: return polarity;
        case 19: return curves;
        case 20: return curves;
        default: return {};
    }
}

juce::String channelText (int value)
{
    if (value == 0)
        return "ALL CHANNELS";
    if (value >= 17)
        return {};
    return "CHANNEL " + juce::String (value);
}
}

const GlobalParamTable::Row& GlobalParamTable::getRow (int index)
{
    return juce::isPositiveAndBelow (index, numGlobals) ? rows[index] : outsideRow;
}

juce::String getGlobalParamName (int index)   { return GlobalParamTable::getRow (index).name; }
// No range check: index 20 gives 1044, and 21 gives 1045, which belongs to no row.
int getGlobalParamNrpn (int index)            { return GlobalParamTable::firstNrpn + index; }
int getGlobalParamKind (int index)            { return GlobalParamTable::getRow (index).kind; }
int getGlobalParamMax (int index)             { return GlobalParamTable::getRow (index).maximum; }
int getGlobalParamMin (int)                   { return 0; }
int getGlobalParamX (int index)               { return GlobalParamTable::getRow (index).x; }
int getGlobalParamY (int index)               { return GlobalParamTable::getRow (index).y; }
int getGlobalParamWidth (int index)           { return GlobalParamTable::getRow (index).width; }
int getGlobalParamHeight (int index)          { return GlobalParamTable::getRow (index).height; }
int getGlobalParamLabelX (int index)          { return GlobalParamTable::getRow (index).labelX; }

juce::String getGlobalValueText (int index, int value)
{
    switch (index)
    {
        // Stored 0 to 24 shows as -12 to 12, so 12 is the centre.
        case 0: return juce::String (value - 12);
        case 1: return juce::String (value - 50);
        case 2: return channelText (value);
        default: break;
    }
    const auto texts = listedTexts (index);
    // Row 9 lists three texts, so 2 gives "USB" and 3 gives "3"; a negative value is also shown as
    // a number.
    return juce::isPositiveAndBelow (value, texts.size()) ? texts[value] : juce::String (value);
}
