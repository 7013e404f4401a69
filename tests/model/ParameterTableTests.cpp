/*
 * Compares the parameter table, the host index map and the NRPN map with a separate written-out
 * list of the instrument's parameters. Three numberings meet here: table rows, parameter ids and
 * host indices. Rows and ids agree up to 1013, where a row is also a byte offset in the program
 * record; the last six rows stand for ids from 1024 on, and host indices count only named rows.
 * The fixture builds one of each object, and the tests check the list first by line, then by
 * totals, and finally the maps in both directions, so that an entry moved, lost or doubled shows
 * up somewhere.
 */
#include "model/ParameterTable.h"
#include "model/HostParameterMap.h"
#include "model/NrpnMap.h"
#include <gtest/gtest.h>
#include <climits>
#include <map>
#include <set>

namespace
{
// Negative, because 0 is a real NRPN, the one of row 0.
constexpr int NONE = -1;          // no NRPN
// Lines with this mark skip the NRPN comparison altogether, while NONE demands that the map
// answers PARAM_NONE.
constexpr int OUTSIDE_MAP = -2;   // ids 1024 and up: no NRPN entry at all

// One line of the instrument's parameter list: rows firstRow, firstRow + rowStep, ... lastRow,
// NRPN firstNrpn + k * nrpnStep for the k-th of them.
struct Line
{
    // A step of 5 serves the envelope rows, which are interleaved: the line from 186 to 211 means
    // rows 186, 191, 196, 201, 206 and 211, with NRPNs 112 to 117.
    int firstRow, lastRow, rowStep;
    // Only the names of the first and last row are compared; the rows between are checked for
    // being named and for their numbers.
    const char* firstName;
    const char* lastName;
    // Both limits are inclusive, and they, the display type and the section hold for each row of
    // the line.
    int minimum, maximum, displayType, section;
    // For "Pitch 1" to "Pitch 4" the start 0 and step 18 give NRPNs 0, 18, 36 and 54. The step has
    // no effect on a line with a single row or without NRPN.
    int firstNrpn, nrpnStep;
};

// Grouped by section, not by row. A run of like-named parameters is split wherever its NRPNs break
// off: the first sequencer track's steps 1 to 8 have 428 to 435, steps 9 and 10 have none, and
// from step 11, row 512, the NRPN equals the row. A new parameter needs a line here, and the
// totals in the tests below change with it.
const Line expectedLines[] =
{
    { 0, 3, 1, "Pitch 1", "Pitch 4", 0, 120, 13, 1, 0, 18 },
    { 4, 7, 1, "Fine 1", "Fine 4", 0, 100, 22, 1, 1, 18 },
    { 8, 11, 1, "Level 1", "Level 4", 0, 127, 0, 1, 2, 18 },
    { 12, 15, 1, "Shape 1", "Shape 4", 0, 32, 14, 1, 3, 18 },
    { 16, 19, 1, "Wave L 1", "Wave L 4", 0, 11, 15, 1, 5, 18 },
    { 24, 27, 1, "Wave R 1", "Wave R 4", 0, 11, 15, 1, 6, 18 },
    { 28, 31, 1, "Shape Mod 1", "Shape Mod 4", 0, 127, 23, 1, 4, 18 },
    { 32, 35, 1, "FM 1", "FM 4", 0, 255, 0, 1, 7, 18 },
    { 36, 39, 1, "AM 1", "AM 4", 0, 255, 0, 1, 8, 18 },
    { 40, 40, 1, "Osc 1 Sub", "Osc 1 Sub", 0, 127, 0, 1, 72, 0 },
    { 44, 47, 1, "Slop 1", "Slop 4", 0, 127, 0, 1, 9, 18 },
    { 48, 51, 1, "Glide 1", "Glide 4", 0, 127, 0, 1, 10, 18 },
    { 52, 55, 1, "Sync 1", "Sync 4", 0, 1, 12, 1, 11, 18 },
    { 56, 59, 1, "Key On/Off 1", "Key On/Off 4", 0, 1, 12, 1, 12, 18 },
    { 60, 63, 1, "Note Reset 1", "Note Reset 4", 0, 1, 12, 1, 13, 18 },
    { 72, 72, 1, "Glide Mode", "Glide Mode", 0, 3, 9, 1, 73, 0 },
    { 73, 73, 1, "Glide On/Off", "Glide On/Off", 0, 1, 12, 1, 74, 0 },
    { 74, 75, 1, "P.B. Range Up", "P.B. Range Dn", 0, 24, 16, 1, 75, 1 },

    { 99, 99, 1, "Voice Volume", "Voice Volume", 0, 127, 0, 2, 107, 0 },
    { 100, 100, 1, "Quad Velocity", "Quad Velocity", 0, 127, 0, 2, 310, 0 },
    { 181, 181, 1, "VCA Env Amt 2", "VCA Env Amt 2", 0, 254, 0, 2, 111, 0 },
    { 186, 211, 5, "VCA Vel Amt 2", "VCA Release", 0, 127, 0, 2, 112, 1 },
    { 218, 218, 1, "VCA Repeat", "VCA Repeat", 0, 1, 12, 2, 118, 0 },

    { 76, 80, 1, "Air", "Drive", 0, 127, 0, 3, 80, 1 },

    { 85, 85, 1, "Filter Route", "Filter Route", 0, 3, 0, 4, 99, 0 },
    { 86, 86, 1, "Ser/Par Mix", "Ser/Par Mix", 0, 127, 0, 4, 100, 0 },
    { 98, 98, 1, "Norm BP", "Norm BP", 0, 127, 0, 4, 98, 0 },

    { 90, 90, 1, "Boost", "Boost", 0, 127, 0, 5, 93, 0 },
    { 91, 91, 1, "Cutoff", "Cutoff", 0, 164, 0, 5, 90, 0 },
    { 92, 93, 1, "Resonance", "Key > Freq", 0, 127, 0, 5, 91, 1 },
    { 179, 179, 1, "FLT1 Env Amt 1", "FLT1 Env Amt 1", 0, 254, 21, 5, 122, 0 },
    { 184, 209, 5, "FLT1 Vel Amt 1", "FLT1 Release", 0, 127, 0, 5, 123, 1 },
    { 216, 216, 1, "FLT1 Repeat", "FLT1 Repeat", 0, 1, 12, 5, 129, 0 },

    { 94, 94, 1, "Cutoff Q", "Cutoff Q", 0, 164, 0, 6, 94, 0 },
    { 95, 97, 1, "Resonance", "LP Notch HP", 0, 127, 0, 6, 95, 1 },
    { 180, 180, 1, "FLT2 Env Amt 1", "FLT2 Env Amt 1", 0, 254, 21, 6, 133, 0 },
    { 185, 210, 5, "FLT2 Vel Amt 1", "FLT2 Release", 0, 127, 0, 6, 134, 1 },
    { 217, 217, 1, "FLT2 Repeat", "FLT2 Repeat", 0, 1, 12, 6, 140, 0 },

    { 101, 101, 1, "Amount", "Amount", 0, 254, 0, 7, 105, 0 },
    { 102, 102, 1, "Tune", "Tune", 0, 48, 0, 7, 106, 0 },

    { 103, 106, 1, "Dly 1 Time", "Dly 4 Time", 0, 255, 0, 8, 206, 10 },
    { 107, 110, 1, "Dly 1 Tm Sync", "Dly 4 Tm Sync", 0, 11, 8, 8, 207, 10 },
    { 111, 114, 1, "Dly 1 Amt", "Dly 4 Amt", 0, 127, 0, 8, 209, 10 },
    { 115, 118, 1, "Dly 1 Feedbk", "Dly 4 Feedbk", 0, 127, 0, 8, 210, 10 },
    { 119, 122, 1, "Dly 1 Sync", "Dly 4 Sync", 0, 1, 12, 8, 208, 10 },
    { 123, 126, 1, "Dly 1 LP Freq", "Dly 4 LP Freq", 0, 127, 0, 8, 211, 10 },
    { 127, 130, 1, "Dly 1 HP Freq", "Dly 4 HP Freq", 0, 127, 0, 8, 212, 10 },
    { 135, 138, 1, "Dly 1 Pan", "Dly 4 Pan", 0, 127, 0, 8, 213, 10 },
    { 142, 142, 1, "Buffer Length", "Buffer Length", 0, 1, 0, 8, 244, 0 },

    { 143, 146, 1, "LFO 1 Freq", "LFO 4 Freq", 0, 255, 0, 9, 166, 10 },
    { 147, 150, 1, "LFO 1 Freq Sync", "LFO 4 Freq Sync", 0, 15, 10, 9, 167, 10 },
    { 151, 154, 1, "LFO 1 Shape", "LFO 4 Shape", 0, 7, 11, 9, 169, 10 },
    { 155, 158, 1, "LFO 1 Amount", "LFO 4 Amount", 0, 127, 0, 9, 170, 10 },
    { 159, 162, 1, "LFO 1 Dest", "LFO 4 Dest", 0, 98, 7, 9, 174, 10 },
    { 163, 166, 1, "LFO 1 Sync", "LFO 4 Sync", 0, 1, 12, 9, 168, 10 },
    { 167, 170, 1, "LFO 1 Note Rst", "LFO 4 Note Rst", 0, 1, 12, 9, 173, 10 },
    { 171, 174, 1, "LFO 1 Slew", "LFO 4 Slew", 0, 127, 0, 9, 171, 10 },
    { 175, 178, 1, "LFO 1 Phase", "LFO 4 Phase", 0, 127, 0, 9, 172, 10 },

    { 182, 182, 1, "ENV3 Env Amt 3", "ENV3 Env Amt 3", 0, 254, 21, 10, 144, 0 },
    { 187, 212, 5, "ENV4 Vel Amt 3", "ENV4 Release", 0, 127, 0, 10, 145, 1 },
    { 214, 214, 1, "ENV4 Destination", "ENV4 Destination", 0, 142, 7, 10, 152, 0 },
    { 219, 219, 1, "ENV4 Repeat", "ENV4 Repeat", 0, 1, 12, 10, 151, 0 },
    { 183, 183, 1, "ENV5 Env Amt 4", "ENV5 Env Amt 4", 0, 254, 21, 11, 155, 0 },
    { 188, 213, 5, "ENV5 Vel Amt 4", "ENV5 Release", 0, 127, 0, 11, 156, 1 },
    { 215, 215, 1, "ENV5 Destination", "ENV5 Destination", 0, 142, 7, 11, 163, 0 },
    { 220, 220, 1, "ENV5 Repeat", "ENV5 Repeat", 0, 1, 12, 11, 162, 0 },

    { 226, 233, 1, "Mod 1 Src", "Mod 8 Src", 0, 51, 17, 12, 246, 4 },
    { 234, 241, 1, "Mod 9 Src", "Mod 16 Src", 0, 51, 17, 13, 278, 4 },
    { 242, 249, 1, "Mod 1 Amt", "Mod 8 Amt", 0, 254, 21, 12, 247, 4 },
    { 250, 257, 1, "Mod 9 Amt", "Mod 16 Amt", 0, 254, 21, 13, 279, 4 },
    { 258, 265, 1, "Mod 1 Dest", "Mod 8 Dest", 0, 98, 7, 12, 248, 4 },
    { 266, 273, 1, "Mod 9 Dest", "Mod 16 Dest", 0, 98, 7, 13, 280, 4 },

    { 274, 274, 1, "Distor Amt", "Distor Amt", 0, 127, 0, 14, 109, 0 },

    { 281, 281, 1, "Mode", "Mode", 0, 4, 2, 15, 321, 0 },
    { 282, 282, 1, "Range", "Range", 0, 2, 3, 15, 322, 0 },
    { 283, 283, 1, "On/Off", "On/Off", 0, 1, 12, 15, 320, 0 },
    { 284, 284, 1, "Auto Latch", "Auto Latch", 0, 1, 12, 15, 325, 0 },
    { 286, 286, 1, "Repeats", "Repeats", 0, 3, 4, 15, 324, 0 },

    { 375, 376, 1, "S1 Latch", "S2 Latch", 0, 1, 1, 16, NONE, 0 },
    { 1015, 1017, 1, "Slider 1", "Slider Press", 0, 127, 0, 16, OUTSIDE_MAP, 0 },
    { 1018, 1019, 1, "SlidLatch 1", "SlidLatch 2", 0, 1, 0, 16, OUTSIDE_MAP, 0 },

    { 41, 43, 1, "Input Level", "Gate Thresh.", 0, 127, 0, 17, 311, 1 },
    { 83, 83, 1, "Env FOL Atk", "Env FOL Atk", 0, 164, 0, 17, 314, 0 },
    { 84, 84, 1, "Env FOL Rel", "Env FOL Rel", 0, 127, 0, 17, 315, 0 },

    { 277, 277, 1, "Key Mode", "Key Mode", 0, 3, 19, 18, 318, 0 },
    { 278, 278, 1, "Retrigger", "Retrigger", 0, 1, 12, 18, 317, 0 },
    { 279, 279, 1, "Gate Source", "Gate Source", 0, 5, 24, 18, 316, 0 },

    { 414, 414, 1, "Seq Length", "Seq Length", 0, 1, 31, 19, 328, 0 },
    { 415, 415, 1, "Seq Play Mode", "Seq Play Mode", 0, 2, 28, 19, 329, 0 },
    { 416, 416, 1, "Seq Direction", "Seq Direction", 0, 3, 30, 19, 330, 0 },
    { 417, 417, 1, "Seq On/Off", "Seq On/Off", 0, 1, 12, 19, 331, 0 },
    { 418, 418, 1, "Seq Play Src", "Seq Play Src", 0, 6, 29, 19, 332, 0 },
    { 419, 419, 1, "Seq Env T/S", "Seq Env T/S", 0, 1, 12, 19, 333, 0 },
    { 421, 421, 1, "Seq Restart", "Seq Restart", 0, 1, 12, 19, 335, 0 },
    { 422, 429, 1, "Seq 1 Slew 1", "Seq 1 Slew 8", 0, 255, 0, 19, NONE, 0 },
    { 430, 453, 1, "Seq 1 Slew 9", "Seq 1 Slew 32", 0, 255, 0, 19, 372, 1 },
    { 454, 461, 1, "Seq Reset 1", "Seq Reset 8", 0, 255, 0, 19, 396, 1 },
    { 462, 469, 1, "Seq Reset 9", "Seq Reset 16", 0, 255, 0, 19, 356, 1 },
    { 470, 477, 1, "Seq Rst Flag 1", "Seq Rst Flag 8", 0, 255, 0, 19, 364, 1 },
    { 478, 485, 1, "Seq Rst Flag 9", "Seq Rst Flag 16", 0, 255, 0, 19, 404, 1 },
    { 486, 501, 1, "Seq Rst Flag 1", "Seq Rst Flag 16", 0, 255, 0, 19, 412, 1 },
    { 502, 509, 1, "Seq 1 Step 1", "Seq 1 Step 8", 0, 255, 0, 19, 428, 1 },
    { 510, 511, 1, "Seq 1 Step 9", "Seq 1 Step 10", 0, 255, 0, 19, NONE, 0 },
    { 512, 517, 1, "Seq 1 Step 11", "Seq 1 Step 16", 0, 255, 0, 19, 512, 1 },
    { 518, 757, 1, "Seq 2 Step 1", "Seq 16 Step 16", 0, 255, 0, 19, 518, 1 },
    { 758, 845, 1, "Seq 1 Vel 1", "Seq 6 Vel 8", 0, 255, 0, 19, 758, 1 },
    { 846, 847, 1, "Seq 6 Vel 9", "Seq 6 Vel 10", 0, 255, 0, 19, NONE, 0 },
    { 848, 1013, 1, "Seq 6 Vel 11", "Seq 16 Vel 16", 0, 255, 0, 19, 848, 1 },

    { 276, 276, 1, "BPM", "BPM", 30, 250, 6, 21, 327, 0 },
    { 285, 285, 1, "Clock Divide", "Clock Divide", 0, 10, 5, 21, 323, 0 },

    { 398, 398, 1, "Seq Dest 1", "Seq Dest 1", 0, 142, 7, 22, NONE, 0 },
    { 399, 413, 1, "Seq Dest 2", "Seq Dest 16", 0, 142, 7, 22, 341, 1 },

    { 1014, 1014, 1, "Program No.", "Program No.", 0, 791, 0, 29, OUTSIDE_MAP, 0 },
};

// The 141 rows that are record bytes without a parameter.
std::set<int> expectedUnnamedRows()
{
    // Both ends of a range are included. 377 to 397 are the category byte and the twenty name
    // bytes, which the record holds but the table does not offer as parameters.
    const std::pair<int, int> ranges[] = { { 20, 23 }, { 64, 71 }, { 81, 82 }, { 87, 89 }, { 131, 134 },
                                           { 139, 141 }, { 221, 225 }, { 275, 275 }, { 280, 280 },
                                           { 287, 374 }, { 377, 397 }, { 420, 420 } };
    std::set<int> rows;

    for (auto [first, last] : ranges)
        for (int row = first; row <= last; ++row)
            rows.insert (row);

    return rows;
}

class ParameterTableTest : public ::testing::Test
{
protected:
    // Must stay declared before host, which is built from it: members are initialised in the order
    // of declaration.
    ParameterTable table;
    NrpnMap nrpn;
    HostParameterMap host { table };
};
} // namespace

TEST_F (ParameterTableTest, HasItsSizesAndNamedRowCounts)
{
    // 1014 rows for record bytes plus 6 pseudo rows make 1020. Of the 1014, 141 are unnamed, which
    // leaves 873, and with the 6 pseudo rows that makes the 879 host parameters.
    EXPECT_EQ (table.getNumRows(), 1020);
    EXPECT_EQ (table.getFirstPseudoRow(), 1014);
    EXPECT_EQ (host.getNumHostParameters(), 879);

    int namedProgramRows = 0, namedPseudoRows = 0;

    // The conditional expression yields one of the two counters itself, so the increment goes to
    // program rows below 1014 and to pseudo rows from there on.
    for (int row = 0; row < table.getNumRows(); ++row)
        if (table.isNamed (row))
            ++(row < 1014 ? namedProgramRows : namedPseudoRows);

    EXPECT_EQ (namedProgramRows, 873);
    EXPECT_EQ (namedPseudoRows, 6);
}

TEST_F (ParameterTableTest, EveryNamedRowMatchesTheParameterList)
{
    // Remembers each row the list has mentioned, to find rows listed twice and, by the final
    // count, rows left out.
    std::set<int> covered;

    for (auto& line : expectedLines)
    {
        SCOPED_TRACE (line.firstName);
        EXPECT_EQ (table.getName (line.firstRow), line.firstName);
        EXPECT_EQ (table.getName (line.lastRow), line.lastName);

        // k counts the rows of the line, not the distance between them: row 196 in the line
        // starting at 186 has k = 2 and so NRPN 112 + 2 = 114.
        for (int row = line.firstRow, k = 0; row <= line.lastRow; row += line.rowStep, ++k)
        {
            SCOPED_TRACE (row);
            EXPECT_TRUE (covered.insert (row).second) << "row listed twice";
            EXPECT_TRUE (table.isNamed (row));
            EXPECT_EQ (table.getMinimum (row), line.minimum);
            EXPECT_EQ (table.getMaximum (row), line.maximum);
            EXPECT_EQ (table.getDisplayType (row), line.displayType);
            EXPECT_EQ (table.getSection (row), line.section);

            if (line.firstNrpn != OUTSIDE_MAP)
            {
                // NONE is this list's own mark and has to be translated to the map's PARAM_NONE
                // before comparing.
                EXPECT_EQ (nrpn.nrpnOfParameter (row),
                           line.firstNrpn == NONE ? PARAM_NONE : line.firstNrpn + k * line.nrpnStep);
            }
        }
    }

    // Without this total, a named row missing from the list would pass unnoticed.
    EXPECT_EQ (covered.size(), 879u);
}

TEST_F (ParameterTableTest, UnnamedRowsAreExactlyTheListedBytesAndAllZero)
{
    const auto expected = expectedUnnamedRows();
    // Checks the expectation itself first, so that a mistyped range is not mistaken for a fault in
    // the table.
    ASSERT_EQ (expected.size(), 141u);

    for (int row = 0; row < table.getNumRows(); ++row)
    {
        SCOPED_TRACE (row);
        // Works in both directions: a listed row must be unnamed, and a row not listed must have a
        // name.
        EXPECT_EQ (table.isNamed (row), expected.count (row) == 0);

        if (! table.isNamed (row))
        {
            // Zero in each field is what code that skips the name check gets to see, and without a
            // host index such a row cannot be reached by the host.
            EXPECT_EQ (table.getMinimum (row), 0);
            EXPECT_EQ (table.getMaximum (row), 0);
            EXPECT_EQ (table.getDisplayType (row), 0);
            EXPECT_EQ (table.getSection (row), 0);
            EXPECT_EQ (host.hostIndexOfRow (row), HOST_INDEX_NONE);
        }
    }
}

TEST_F (ParameterTableTest, NamedRowsPerPanelSection)
{
    // The counts add up to 879. Numbers that are absent, such as 20 or 23, must have no rows:
    // comparing whole maps fails on an extra section as well as on a wrong count.
    const std::map<int, int> expected { { 1, 61 }, { 2, 10 }, { 3, 5 }, { 4, 3 }, { 5, 12 }, { 6, 12 },
                                        { 7, 2 }, { 8, 33 }, { 9, 36 }, { 10, 9 }, { 11, 9 }, { 12, 24 },
                                        { 13, 24 }, { 14, 1 }, { 15, 5 }, { 16, 7 }, { 17, 5 }, { 18, 3 },
                                        { 19, 599 }, { 21, 2 }, { 22, 16 }, { 29, 1 } };
    std::map<int, int> counted;

    // The map creates a section's counter at 0 the first time it is touched.
    for (int row = 0; row < table.getNumRows(); ++row)
        if (table.isNamed (row))
            ++counted[table.getSection (row)];

    EXPECT_EQ (counted, expected);
}

TEST_F (ParameterTableTest, DisplayTypeCountsAndMinima)
{
    std::map<int, int> rowsOfType;

    for (int row = 0; row < table.getNumRows(); ++row)
    {
        // Unnamed rows also report type 0, so counting them would raise the 717 below by 141.
        if (table.isNamed (row))
            ++rowsOfType[table.getDisplayType (row)];

        // Row 276, the tempo, is the only one that does not start at 0; code that treats a value
        // as an offset from zero has to allow for its minimum of 30.
        if (row != 276)
        {
            EXPECT_EQ (table.getMinimum (row), 0) << row;
        }
    }

    EXPECT_EQ (rowsOfType[0], 717);
    EXPECT_EQ (rowsOfType[7], 38);
    EXPECT_EQ (rowsOfType[12], 36);
    // Uses count, not the index operator, because indexing a missing type would insert it. The sum
    // is 0 only when none of these five types is used by a named row, although ParDes has rules
    // for them.
    EXPECT_EQ (rowsOfType.count (18) + rowsOfType.count (20) + rowsOfType.count (25)
                   + rowsOfType.count (26) + rowsOfType.count (27), 0u);

    EXPECT_EQ (table.getName (276), "BPM");
    EXPECT_EQ (table.getMinimum (276), 30);
    EXPECT_EQ (table.getMaximum (276), 250);
    EXPECT_EQ (table.getDisplayType (276), 6);
}

TEST_F (ParameterTableTest, NamesThatOccurTwice)
{
    // Rows are collected in ascending order, so each list below starts with the lower row.
    std::map<juce::String, std::vector<int>> rowsByName;

    for (int row = 0; row < table.getNumRows(); ++row)
        if (table.isNamed (row))
            rowsByName[table.getName (row)].push_back (row);

    std::map<juce::String, std::vector<int>> duplicates;

    for (auto& [name, rows] : rowsByName)
        if (rows.size() > 1)
            duplicates[name] = rows;

    // Two filter names plus sixteen "Seq Rst Flag" names make 18. A name is therefore no unique
    // key, and looking a parameter up by name would miss the second row.
    ASSERT_EQ (duplicates.size(), 18u);
    EXPECT_EQ (duplicates["Resonance"], (std::vector<int> { 92, 95 }));
    EXPECT_EQ (duplicates["Key > Freq"], (std::vector<int> { 93, 96 }));

    // The two runs begin at rows 470 and 486, so flag 1 is at 469 + 1 and 485 + 1.
    for (int n = 1; n <= 16; ++n)
        EXPECT_EQ (duplicates["Seq Rst Flag " + juce::String (n)], (std::vector<int> { 469 + n, 485 + n }));

    // The index tells apart what the name cannot. Seventeen unnamed rows lie below row 92, namely
    // 20 to 23, 64 to 71, 81 to 82 and 87 to 89, so its index is 92 - 17 = 75.
    EXPECT_EQ (host.hostIndexOfRow (92), 75);
    EXPECT_EQ (host.hostIndexOfRow (95), 78);
}

TEST_F (ParameterTableTest, RowsOfParameterIds)
{
    // Ids 1014 to 1023 are record bytes without a row, although rows 1014 to 1019 exist for other
    // ids. Passing an id where a row is expected thus picks a wrong entry or none. The INT_MIN and
    // INT_MAX cases must be turned away like any other unknown id.
    const std::pair<int, int> idToRow[] = { { 0, 0 }, { 1013, 1013 }, { 1014, PARAM_NONE }, { 1023, PARAM_NONE },
                                            { PARAM_PROGRAM_NUMBER, 1014 }, { PARAM_SLIDER_1, 1015 },
                                            { PARAM_SLIDER_2, 1016 }, { PARAM_SLIDER_PRESS, 1017 },
                                            { PARAM_SLIDER_LATCH_1, 1018 }, { PARAM_SLIDER_LATCH_2, 1019 },
                                            { 1030, PARAM_NONE }, { -1, PARAM_NONE }, { INT_MAX, PARAM_NONE },
                                            { INT_MIN, PARAM_NONE } };

    for (auto [id, row] : idToRow)
    {
        EXPECT_EQ (table.rowOfParameter (id), row) << id;

        // Only ids that have a row can be traced back; from a row the way must lead to the same
        // id.
        if (row != PARAM_NONE)
        {
            EXPECT_EQ (table.parameterOfRow (row), id);
        }
    }

    const int sliderPress = table.rowOfParameter (PARAM_SLIDER_PRESS);
    EXPECT_EQ (table.getName (sliderPress), "Slider Press");
    EXPECT_EQ (table.getMaximum (sliderPress), 127);
    EXPECT_EQ (table.getMaximum (1014), 791);
}

TEST_F (ParameterTableTest, LookupsOutsideTheTableGiveZeroOrNothing)
{
    // The values lie just before the table, just past its last row 1019, at the first pseudo id,
    // and far outside.
    for (int row : { -1, 1020, 1024, 5000 })
    {
        EXPECT_EQ (table.getMinimum (row), 0);
        EXPECT_EQ (table.getMaximum (row), 0);   // 1024 is an id, not a row
        EXPECT_EQ (table.getDisplayType (row), 0);
        EXPECT_EQ (table.getSection (row), 0);
        EXPECT_EQ (table.getName (row), "");
        EXPECT_EQ (table.parameterOfRow (row), PARAM_NONE);
        EXPECT_EQ (host.hostIndexOfRow (row), HOST_INDEX_NONE);
    }

    // 879 is one past the last host index, 878.
    for (int hostIndex : { -1, 879, 2000 })
        EXPECT_EQ (host.parameterOfHostIndex (hostIndex), PARAM_NONE);

    // The NRPN map covers 0 to 1023 in both directions, so 1024 is the first number it has nothing
    // for.
    for (int index : { -1, 1024, 1025, 16383 })
    {
        EXPECT_EQ (nrpn.nrpnOfParameter (index), PARAM_NONE);
        EXPECT_EQ (nrpn.parameterOfNrpn (index), PARAM_NONE);   // the instrument's globals
    }
}

TEST_F (ParameterTableTest, HostIndicesFollowRowOrder)
{
    // A host index is the number of named rows before the row. Giving an unnamed row a name, or
    // taking one away, therefore shifts the index of each parameter after it.
    int expectedIndex = 0;

    for (int row = 0; row < table.getNumRows(); ++row)
    {
        if (! table.isNamed (row))
            continue;

        ASSERT_EQ (host.hostIndexOfRow (row), expectedIndex) << row;
        // The host map answers with a parameter id, not a row; the two differ for the pseudo rows.
        EXPECT_EQ (host.parameterOfHostIndex (expectedIndex), table.parameterOfRow (row));
        ++expectedIndex;
    }

    EXPECT_EQ (host.hostIndexOfRow (24), 20);     // "Wave R 1", after the unnamed rows 20 to 23
    EXPECT_EQ (host.hostIndexOfRow (20), HOST_INDEX_NONE);
    // All 141 unnamed rows lie below this one: 1013 - 141 = 872.
    EXPECT_EQ (host.hostIndexOfRow (1013), 872);  // "Seq 16 Vel 16"
    EXPECT_EQ (host.hostIndexOfRow (1014), 873);  // "Program No."
    EXPECT_EQ (host.parameterOfHostIndex (0), 0);
    EXPECT_EQ (host.parameterOfHostIndex (873), PARAM_PROGRAM_NUMBER);
    EXPECT_EQ (host.parameterOfHostIndex (878), PARAM_SLIDER_LATCH_2);
}

TEST_F (ParameterTableTest, NrpnExamples)
{
    EXPECT_EQ (nrpn.nrpnOfParameter (0), 0);       // "Pitch 1": NRPN 0 is a real NRPN
    EXPECT_EQ (nrpn.parameterOfNrpn (0), 0);
    EXPECT_EQ (nrpn.nrpnOfParameter (1), 18);      // "Pitch 2"
    EXPECT_EQ (nrpn.parameterOfNrpn (1), 4);       // "Fine 1"
    EXPECT_EQ (nrpn.parameterOfNrpn (340), PARAM_NONE);  // Seq Dest 1 has none ...
    EXPECT_EQ (nrpn.parameterOfNrpn (341), 399);         // ... Seq Dest 2 has 341
    // The NRPN map goes on past the table's program rows, up to the end of the record.
    EXPECT_EQ (nrpn.nrpnOfParameter (1020), 1020); // a record byte without a row
    EXPECT_EQ (nrpn.parameterOfNrpn (1020), 1020);
}

TEST_F (ParameterTableTest, NameBytesSendOnTheNrpnsOfSequencerVelocities)
{
    // Twenty name bytes, 378 to 397, share NRPNs 858 to 877 with sequencer velocities. The mapping
    // is one-way: name byte 378 is sent as 858, but an incoming 858 belongs to parameter 858.
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ (nrpn.nrpnOfParameter (378 + i), 858 + i);
        EXPECT_EQ (nrpn.parameterOfNrpn (858 + i), 858 + i);   // Seq 7 Vel 5 to Seq 8 Vel 8
    }

    EXPECT_EQ (table.getName (858), "Seq 7 Vel 5");
    EXPECT_EQ (table.getName (877), "Seq 8 Vel 8");
    EXPECT_EQ (nrpn.nrpnOfParameter (377), PARAM_NONE);   // category byte
}

TEST_F (ParameterTableTest, ParametersWithoutNrpn)
{
    // Named parameters the map leaves out; the loop below adds the slews 1 to 8 of the first
    // sequencer track, rows 422 to 429.
    std::set<int> expected { 375, 376, 398, 510, 511, 846, 847 };

    for (int p = 422; p <= 429; ++p)
        expected.insert (p);

    // Unnamed rows have no NRPN either, except the name bytes, which borrow those of the
    // velocities. The category byte 377 is not among the exceptions.
    for (int row : expectedUnnamedRows())
        if (row < 378 || row > 397)
            expected.insert (row);

    std::set<int> found;

    for (int p = 0; p < 1024; ++p)
        if (nrpn.nrpnOfParameter (p) == PARAM_NONE)
            found.insert (p);

    EXPECT_EQ (found, expected);

    // From 512 up the NRPN is the parameter number itself, apart from the pair 846 and 847.
    for (int p = 512; p < 1024; ++p)
        if (p != 846 && p != 847)
        {
            EXPECT_EQ (nrpn.nrpnOfParameter (p), p);
        }
}

TEST_F (ParameterTableTest, NrpnsWithoutParameter)
{
    // Gaps seen from the NRPN side, both ends included. They differ from the parameters without
    // NRPN, since below 512 the two numberings are unrelated.
    const std::pair<int, int> ranges[] = { { 14, 17 }, { 32, 35 }, { 50, 53 }, { 68, 71 }, { 77, 79 }, { 85, 89 },
                                           { 101, 104 }, { 108, 108 }, { 110, 110 }, { 119, 121 }, { 130, 132 },
                                           { 141, 143 }, { 153, 154 }, { 164, 165 }, { 175, 175 }, { 185, 185 },
                                           { 195, 195 }, { 205, 205 }, { 214, 215 }, { 224, 225 }, { 234, 235 },
                                           { 245, 245 }, { 319, 319 }, { 326, 326 }, { 334, 334 }, { 336, 340 },
                                           { 436, 511 }, { 846, 847 } };
    std::set<int> expected;

    for (auto [first, last] : ranges)
        for (int n = first; n <= last; ++n)
            expected.insert (n);

    // Each of the 16 modulators takes a block of four NRPNs for source, amount and destination,
    // and the fourth stays free: 246 to 248 are used and 249 is not, and so on up to 309.
    for (int k = 0; k < 16; ++k)
        expected.insert (249 + 4 * k);

    std::set<int> found;

    for (int n = 0; n < 1024; ++n)
        if (nrpn.parameterOfNrpn (n) == PARAM_NONE)
            found.insert (n);

    EXPECT_EQ (found, expected);
}

TEST_F (ParameterTableTest, NrpnMapsAreInversesOfEachOther)
{
    for (int p = 0; p < NrpnMap::SIZE; ++p)
    {
        const int n = nrpn.nrpnOfParameter (p);
        const bool nameByte = p >= 378 && p <= 397;

        // Name bytes are left out because their NRPNs lead back to the velocity parameters, not to
        // them.
        if (n != PARAM_NONE && ! nameByte)
        {
            EXPECT_EQ (nrpn.parameterOfNrpn (n), p) << p;
        }
    }

    // This direction needs no exception: NRPN 858 gives parameter 858, whose NRPN is 858 again.
    // Together the loops show that, name bytes aside, no two parameters share an NRPN.
    for (int n = 0; n < NrpnMap::SIZE; ++n)
    {
        const int p = nrpn.parameterOfNrpn (n);

        if (p != PARAM_NONE)
        {
            EXPECT_EQ (nrpn.nrpnOfParameter (p), n) << n;
        }
    }
}
