/*
 * Expands a compact list of row groups into single parameter rows with name, section, range,
 * display type and NRPN. The constexpr helpers turn short table entries into RowGroup values, and
 * forEachNamedParameterRow walks them track by track, handing the visitor one finished row at a
 * time. A second, small table holds runs of record bytes that have an NRPN but no name, and these
 * are passed on whole. Both tables are constant, so each walk gives the same rows in the same
 * order.
 */
#include "model/ParameterRows.h"

namespace
{
// A group of rows that share range, display type and section. Row i of track t (counting from 0)
// is row firstRow + (t * count + i) * rowStep with NRPN firstNrpn + (t * count + i) * nrpnStep.
// Its name is the i-th of the '|'-separated names, or else the pattern with '#' replaced by
// firstNumber + i and '@' by firstTrack + t.
struct RowGroup
{
    // count is the rows of one track, so a group covers tracks * count rows; a group without
    // tracks has tracks = 1.
    int section, firstRow, count, rowStep;
    const char* names;
    int firstNumber, firstTrack, tracks;
    int minimum, maximum, displayType;
    int firstNrpn, nrpnStep;
};

struct Range { int minimum, maximum, displayType; };

constexpr Range sw      { 0, 1, 12 };   // OFF / ON switch
constexpr Range level   { 0, 127, 0 };
constexpr Range byte    { 0, 255, 0 };
constexpr Range envAmt  { 0, 254, 21 };

// One row.
constexpr RowGroup one (int section, int row, const char* name, Range r, int nrpn)
{
    // With count and tracks both 1, k in the expansion is only ever 0 and neither step has an
    // effect. The name should hold no '#' or '@', as either would turn into 0.
    return { section, row, 1, 1, name, 0, 0, 1, r.minimum, r.maximum, r.displayType, nrpn, 0 };
}

// Rows numbered from firstNumber: "LFO # Freq" gives "LFO 1 Freq", "LFO 2 Freq", ...
constexpr RowGroup numbered (int section, int firstRow, int count, const char* pattern, int firstNumber,
                             Range r, int firstNrpn, int nrpnStep = 1)
{
    // The default step of 1 suits consecutive NRPNs; the blocks of oscillators, delays, LFOs and
    // modulation slots pass their distance instead. For example "LFO # Freq" with row 143, NRPN
    // 166 and step 10 gives at i = 2 row 145, "LFO 3 Freq", NRPN 186.
    return { section, firstRow, count, 1, pattern, firstNumber, 0, 1,
             r.minimum, r.maximum, r.displayType, firstNrpn, nrpnStep };
}

constexpr int countNames (const char* names)
{
    // Counting starts at 1 because n separators part n + 1 names: "S1 Latch|S2 Latch" has one '|'
    // and gives 2. The result becomes the group's count, so it has to match the number of tokens
    // that forEachNamedParameterRow later splits off.
    int n = 1;
    for (auto* c = names; *c != 0; ++c)
        n += *c == '|' ? 1 : 0;
    return n;
}

// Rows rowStep apart with the listed names and consecutive NRPNs.
constexpr RowGroup listed (int section, int firstRow, int rowStep, const char* names, Range r, int firstNrpn)
{
    // The row step lets groups interleave: the envelope lists start at rows 184 to 188 and step by
    // 5, so together they fill rows 184 to 213 without a clash. The one from 186 takes rows 186,
    // 191, 196, 201, 206 and 211 with NRPNs 112 to 117.
    return { section, firstRow, countNames (names), rowStep, names, 0, 0, 1,
             r.minimum, r.maximum, r.displayType, firstNrpn, firstNrpn == NO_NRPN ? 0 : 1 };
}

// Sixteen steps per sequencer track, tracks firstTrack to lastTrack: NRPN = row.
constexpr RowGroup trackSteps (int firstRow, const char* pattern, int firstTrack, int lastTrack)
{
    // Both track numbers are inclusive, hence the + 1. Tracks 2 to 16 from row 518 make 15 * 16 =
    // 240 rows, 518 to 757, and the velocities follow at 758; track 3 step 1 is row 518 + 16 =
    // 534.
    return { 19, firstRow, 16, 1, pattern, 1, firstTrack, lastTrack - firstTrack + 1,
             byte.minimum, byte.maximum, byte.displayType, firstRow, 1 };
}

// NRPNs keep the parameters of one oscillator together, while the rows put the same parameter of
// all four side by side: "Pitch 3" is row 2 but NRPN 2 * 18 = 36.
constexpr int OSC = 18;   // NRPN distance between oscillators
constexpr int DLY = 10;   // ... between delays and between LFOs
constexpr int MOD = 4;    // ... between modulation slots

// No row may appear in two groups, and every row must stay below ParameterTable::NUM_ROWS;
// ParameterTable's constructor asserts both. A series whose NRPNs are not evenly spaced is split
// into several groups, as with "Seq 1 Step #": steps 1 to 8 have NRPNs 428 to 435, 9 and 10 have
// none, and 11 to 16 have 512 to 517.
const RowGroup rowGroups[] =
{
    // 1 OSCILLATORS
    numbered (1,  0, 4, "Pitch #",       1, { 0, 120, 13 }, 0, OSC),
    numbered (1,  4, 4, "Fine #",        1, { 0, 100, 22 }, 1, OSC),
    numbered (1,  8, 4, "Level #",       1, level,          2, OSC),
    numbered (1, 12, 4, "Shape #",       1, { 0, 32, 14 },  3, OSC),
    numbered (1, 16, 4, "Wave L #",      1, { 0, 11, 15 },  5, OSC),
    numbered (1, 24, 4, "Wave R #",      1, { 0, 11, 15 },  6, OSC),
    numbered (1, 28, 4, "Shape Mod #",   1, { 0, 127, 23 }, 4, OSC),
    numbered (1, 32, 4, "FM #",          1, byte,           7, OSC),
    numbered (1, 36, 4, "AM #",          1, byte,           8, OSC),
    one      (1, 40,    "Osc 1 Sub",        level,          72),
    numbered (1, 44, 4, "Slop #",        1, level,          9, OSC),
    numbered (1, 48, 4, "Glide #",       1, level,          10, OSC),
    numbered (1, 52, 4, "Sync #",        1, sw,             11, OSC),
    numbered (1, 56, 4, "Key On/Off #",  1, sw,             12, OSC),
    numbered (1, 60, 4, "Note Reset #",  1, sw,             13, OSC),
    one      (1, 72,    "Glide Mode",       { 0, 3, 9 },    73),
    one      (1, 73,    "Glide On/Off",     sw,             74),
    listed   (1, 74, 1, "P.B. Range Up|P.B. Range Dn", { 0, 24, 16 }, 75),

    // 2 VOLTAGE CONTROLLED AMPLIFIER
    one      (2,  99,   "Voice Volume",     level,          107),
    one      (2, 100,   "Quad Velocity",    level,          310),
    one      (2, 181,   "VCA Env Amt 2",    { 0, 254, 0 },  111),
    listed   (2, 186, 5, "VCA Vel Amt 2|VCA Delay|VCA Attack|VCA Decay|VCA Sustain|VCA Release", level, 112),
    one      (2, 218,   "VCA Repeat",       sw,             118),

    // 3 CHARACTER
    listed   (3, 76, 1, "Air|Girth|Hack|Decimate|Drive", level, 80),

    // 4 FILTER ROUTE
    one      (4, 85,    "Filter Route",     { 0, 3, 0 },    99),
    one      (4, 86,    "Ser/Par Mix",      level,          100),
    one      (4, 98,    "Norm BP",          level,          98),

    // 5 FILTER 1 : LOW PASS
    one      (5,  90,   "Boost",            level,          93),
    one      (5,  91,   "Cutoff",           { 0, 164, 0 },  90),
    listed   (5,  92, 1, "Resonance|Key > Freq", level,     91),
    one      (5, 179,   "FLT1 Env Amt 1",   envAmt,         122),
    listed   (5, 184, 5, "FLT1 Vel Amt 1|FLT1 Delay|FLT1 Attack|FLT1 Decay|FLT1 Sustain|FLT1 Release", level, 123),
    one      (5, 216,   "FLT1 Repeat",      sw,             129),

    // 6 FILTER 2 : STATE VARIABLE
    one      (6,  94,   "Cutoff Q",         { 0, 164, 0 },  94),
    listed   (6,  95, 1, "Resonance|Key > Freq|LP Notch HP", level, 95),
    one      (6, 180,   "FLT2 Env Amt 1",   envAmt,         133),
    listed   (6, 185, 5, "FLT2 Vel Amt 1|FLT2 Delay|FLT2 Attack|FLT2 Decay|FLT2 Sustain|FLT2 Release", level, 134),
    one      (6, 217,   "FLT2 Repeat",      sw,             140),

    // 7 FEEDBACK
    one      (7, 101,   "Amount",           { 0, 254, 0 },  105),
    one      (7, 102,   "Tune",             { 0, 48, 0 },   106),

    // 8 DELAY
    numbered (8, 103, 4, "Dly # Time",    1, byte,          206, DLY),
    numbered (8, 107, 4, "Dly # Tm Sync", 1, { 0, 11, 8 },  207, DLY),
    numbered (8, 111, 4, "Dly # Amt",     1, level,         209, DLY),
    numbered (8, 115, 4, "Dly # Feedbk",  1, level,         210, DLY),
    numbered (8, 119, 4, "Dly # Sync",    1, sw,            208, DLY),
    numbered (8, 123, 4, "Dly # LP Freq", 1, level,         211, DLY),
    numbered (8, 127, 4, "Dly # HP Freq", 1, level,         212, DLY),
    numbered (8, 135, 4, "Dly # Pan",     1, level,         213, DLY),
    one      (8, 142,    "Buffer Length",   { 0, 1, 0 },    244),

    // 9 LOW FREQUENCY OSCILLATORS
    numbered (9, 143, 4, "LFO # Freq",      1, byte,          166, DLY),
    numbered (9, 147, 4, "LFO # Freq Sync", 1, { 0, 15, 10 }, 167, DLY),
    numbered (9, 151, 4, "LFO # Shape",     1, { 0, 7, 11 },  169, DLY),
    numbered (9, 155, 4, "LFO # Amount",    1, level,         170, DLY),
    numbered (9, 159, 4, "LFO # Dest",      1, { 0, 98, 7 },  174, DLY),
    numbered (9, 163, 4, "LFO # Sync",      1, sw,            168, DLY),
    numbered (9, 167, 4, "LFO # Note Rst",  1, sw,            173, DLY),
    numbered (9, 171, 4, "LFO # Slew",      1, level,         171, DLY),
    numbered (9, 175, 4, "LFO # Phase",     1, level,         172, DLY),

    // 10 ENVELOPE 4
    one      (10, 182,   "ENV3 Env Amt 3",   envAmt,         144),
    listed   (10, 187, 5, "ENV4 Vel Amt 3|ENV4 Delay|ENV4 Attack|ENV4 Decay|ENV4 Sustain|ENV4 Release", level, 145),
    one      (10, 214,   "ENV4 Destination", { 0, 142, 7 },  152),
    one      (10, 219,   "ENV4 Repeat",      sw,             151),

    // 11 ENVELOPE 5
    one      (11, 183,   "ENV5 Env Amt 4",   envAmt,         155),
    listed   (11, 188, 5, "ENV5 Vel Amt 4|ENV5 Delay|ENV5 Attack|ENV5 Decay|ENV5 Sustain|ENV5 Release", level, 156),
    one      (11, 215,   "ENV5 Destination", { 0, 142, 7 },  163),
    one      (11, 220,   "ENV5 Repeat",      sw,             162),

    // 12 MODULATION 1 - 8 and 13 MODULATION 9 - 16
    numbered (12, 226, 8, "Mod # Src",  1, { 0, 51, 17 }, 246, MOD),
    numbered (13, 234, 8, "Mod # Src",  9, { 0, 51, 17 }, 278, MOD),
    numbered (12, 242, 8, "Mod # Amt",  1, envAmt,        247, MOD),
    numbered (13, 250, 8, "Mod # Amt",  9, envAmt,        279, MOD),
    numbered (12, 258, 8, "Mod # Dest", 1, { 0, 98, 7 },  248, MOD),
    numbered (13, 266, 8, "Mod # Dest", 9, { 0, 98, 7 },  280, MOD),

    // 14 DISTORTION
    one      (14, 274,   "Distor Amt",       level,          109),

    // 15 ARPEGGIATOR
    one      (15, 281,   "Mode",             { 0, 4, 2 },    321),
    one      (15, 282,   "Range",            { 0, 2, 3 },    322),
    one      (15, 283,   "On/Off",           sw,             320),
    one      (15, 284,   "Auto Latch",       sw,             325),
    one      (15, 286,   "Repeats",          { 0, 3, 4 },    324),

    // 16 SLIDERS (the extra parameters lie outside the NRPN map)
    listed   (16, 375, 1, "S1 Latch|S2 Latch", { 0, 1, 1 },  NO_NRPN),
    listed   (16, 1015, 1, "Slider 1|Slider 2|Slider Press", level, NO_NRPN),
    listed   (16, 1018, 1, "SlidLatch 1|SlidLatch 2", { 0, 1, 0 }, NO_NRPN),

    // 17 EXTERNAL IN
    listed   (17, 41, 1, "Input Level|Input Gain|Gate Thresh.", level, 311),
    one      (17, 83,    "Env FOL Atk",      { 0, 164, 0 },  314),
    one      (17, 84,    "Env FOL Rel",      level,          315),

    // 18 MISCELLANEOUS
    one      (18, 277,   "Key Mode",         { 0, 3, 19 },   318),
    one      (18, 278,   "Retrigger",        sw,             317),
    one      (18, 279,   "Gate Source",      { 0, 5, 24 },   316),

    // 19 STEP SEQUENCER
    one      (19, 414,   "Seq Length",       { 0, 1, 31 },   328),
    one      (19, 415,   "Seq Play Mode",    { 0, 2, 28 },   329),
    one      (19, 416,   "Seq Direction",    { 0, 3, 30 },   330),
    one      (19, 417,   "Seq On/Off",       sw,             331),
    one      (19, 418,   "Seq Play Src",     { 0, 6, 29 },   332),
    one      (19, 419,   "Seq Env T/S",      sw,             333),
    one      (19, 421,   "Seq Restart",      sw,             335),
    numbered (19, 422,  8, "Seq 1 Slew #",   1, byte, NO_NRPN),
    numbered (19, 430, 24, "Seq 1 Slew #",   9, byte, 372),
    numbered (19, 454,  8, "Seq Reset #",    1, byte, 396),
    numbered (19, 462,  8, "Seq Reset #",    9, byte, 356),
    numbered (19, 470,  8, "Seq Rst Flag #", 1, byte, 364),
    numbered (19, 478,  8, "Seq Rst Flag #", 9, byte, 404),
    numbered (19, 486, 16, "Seq Rst Flag #", 1, byte, 412),
    numbered (19, 502,  8, "Seq 1 Step #",   1, byte, 428),
    numbered (19, 510,  2, "Seq 1 Step #",   9, byte, NO_NRPN),
    numbered (19, 512,  6, "Seq 1 Step #",  11, byte, 512),
    trackSteps (518, "Seq @ Step #", 2, 16),
    trackSteps (758, "Seq @ Vel #", 1, 5),
    numbered (19, 838,  8, "Seq 6 Vel #",    1, byte, 838),
    numbered (19, 846,  2, "Seq 6 Vel #",    9, byte, NO_NRPN),
    numbered (19, 848,  6, "Seq 6 Vel #",   11, byte, 848),
    trackSteps (854, "Seq @ Vel #", 7, 16),

    // 21 TEMPO
    one      (21, 276,   "BPM",              { 30, 250, 6 }, 327),
    one      (21, 285,   "Clock Divide",     { 0, 10, 5 },   323),

    // 22 SEQUENCER MODS
    numbered (22, 398,  1, "Seq Dest #", 1, { 0, 142, 7 }, NO_NRPN),
    numbered (22, 399, 15, "Seq Dest #", 2, { 0, 142, 7 }, 341),

    // 29: the program slot, shown by no panel section
    one      (29, 1014,  "Program No.",      { 0, 791, 0 },  NO_NRPN),
};

// firstParameter counts record bytes, not table rows, so 1014 here is not the "Program No." row.
// Bytes 378 to 397 go with NRPNs 858 to 877, which are also those of "Seq 7 Vel 5" to "Seq 8 Vel
// 8", hence the false. The last ten bytes meet no named NRPN, as those end at 1013.
const NrpnOnlyRun nrpnOnlyRuns[] =
{
    { 378, 20, 858, false },   // the name field
    { 1014, 10, 1014, true },  // the record's last ten bytes
};

juce::String nameOf (const RowGroup& g, const juce::StringArray& listedNames, int track, int index)
{
    if (! listedNames.isEmpty())
        return listedNames[index];

    // "Seq @ Step #" with firstTrack 2 and firstNumber 1 gives "Seq 3 Step 5" for track 1, index
    // 4. A name without either sign comes back unchanged.
    return juce::String (g.names).replace ("@", juce::String (g.firstTrack + track))
                                 .replace ("#", juce::String (g.firstNumber + index));
}
} // namespace

// The visitor gets a temporary row, so it must copy what it wants to keep after returning.
void forEachNamedParameterRow (const std::function<void (const ParameterRow&)>& visit)
{
    for (auto& g : rowGroups)
    {
        // The list is split once per group and not once per row; an empty array tells nameOf to
        // use the pattern.
        const auto listedNames = juce::String (g.names).containsChar ('|')
                                     ? juce::StringArray::fromTokens (g.names, "|", {})
                                     : juce::StringArray();

        for (int t = 0; t < g.tracks; ++t)
        {
            for (int i = 0; i < g.count; ++i)
            {
                // k runs on from track to track, so rows and NRPNs continue without a break: with
                // 16 steps, t = 1 and i = 0 give k = 16.
                const int k = t * g.count + i;
                // The NO_NRPN test must come before the arithmetic: -1 + k would give the second
                // row of "Seq 1 Slew #" NRPN 0, which belongs to "Pitch 1".
                visit ({ g.firstRow + k * g.rowStep, nameOf (g, listedNames, t, i),
                         g.section, g.minimum, g.maximum, g.displayType,
                         g.firstNrpn == NO_NRPN ? NO_NRPN : g.firstNrpn + k * g.nrpnStep });
            }
        }
    }
}

void forEachNrpnOnlyRun (const std::function<void (const NrpnOnlyRun&)>& visit)
{
    // Runs are not expanded; the visitor has to step through the count bytes and NRPNs itself.
    for (auto& run : nrpnOnlyRuns)
        visit (run);
}
