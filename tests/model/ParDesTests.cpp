/*
 * Pins down the text that ParDes gives for a parameter value. A display type selects the rule:
 * some types look the value up in a fixed list, others compute the text from the number. Tables of
 * cases cover both kinds, further tests look at the generated parts of the modulation lists and at
 * the categories, and the last test walks ParameterTable to tie the lists to the ranges in use.
 * Values or types without a text give an empty string.
 */
#include "model/ParDes.h"
#include "model/ParameterTable.h"
#include <gtest/gtest.h>
#include <climits>

namespace
{
struct TextCase
{
    int displayType, value;
    const char* text;
};

// Type 13 names the note value % 12 with octave value / 12, so 61 is C#5 and 127 is G10. Types 21,
// 22 and 23 subtract 127, 50 and 64, and type 25 shows 127 - value and the value. Type 16 counts
// semitones up to 24, with 12 and 24 as octaves. Type 4 is blank from 4 up but still prints
// negative numbers. The INT_MIN and INT_MAX cases give results beyond the int range for types 21,
// 22 and 25, so the subtraction needs a wider type.
const TextCase valueTexts[] =
{
    { 0, 0, "0" }, { 0, 255, "255" }, { 0, -3, "-3" },
    { 4, 3, "3" }, { 4, 4, "" }, { 4, -1, "-1" },
    { 6, 120, "120 bpm" },
    { 12, 0, "OFF" }, { 12, 1, "ON" }, { 12, 2, "" },
    { 13, 0, "C0" }, { 13, 60, "C5" }, { 13, 61, "C#5" }, { 13, 120, "C10" }, { 13, 127, "G10" },
    { 13, -1, "" }, { 18, 61, "C#5" },
    { 16, 0, "OFF" }, { 16, 1, "1 Semitones" }, { 16, 11, "11 Semitones" }, { 16, 12, "1 Octave" },
    { 16, 13, "13 Semitones" }, { 16, 23, "23 Semitones" }, { 16, 24, "2 Octaves" }, { 16, 25, "" },
    { 16, -1, "" },
    { 20, 0, "" }, { 20, 100, "" },
    { 21, 0, "-127" }, { 21, 127, "0" }, { 21, 254, "127" },
    { 22, 50, "0" }, { 22, 0, "-50" }, { 22, 100, "50" },
    { 23, 64, "0" }, { 23, 0, "-64" }, { 23, 127, "63" },
    { 25, 27, "S: 100 P: 27" }, { 25, 0, "S: 127 P: 0" },
    { 7, 149, "Sequencer Note" }, { 7, 150, "" },
    { 26, 2, " F1 + F2" },
    { 32, 0, "" }, { -1, 0, "" }, { 1000, 5, "" },
    { 21, INT_MIN, "-2147483775" }, { 22, INT_MIN, "-2147483698" }, { 23, INT_MAX, "2147483583" },
    { 25, INT_MIN, "S: 2147483775 P: -2147483648" }, { 13, INT_MAX, "G178956970" },
};

// Each named list: its display type, length, first and last entry.
struct ListCase
{
    // The length counts entries from value 0, so the last text belongs to length - 1 and the value
    // length is already outside.
    int displayType, length;
    const char* first;
    const char* last;
};

// Types absent here, such as 13 and 21, compute their text and have no list end to check.
const ListCase lists[] =
{
    { 1, 3, "Normal", "Stack A+B" },
    { 2, 5, "Up", "Random" },
    { 3, 3, "1 Octave", "3 Octaves" },
    { 5, 11, "Half Note", "1/32" },
    { 7, 150, "Off", "Sequencer Note" },
    { 8, 12, "64th", "Whole" },
    { 9, 4, "FixRate", "FixTime A" },
    { 10, 16, "32 Qrtr", "32nd Trip" },
    { 11, 8, "Triangle", "Random" },
    { 12, 2, "OFF", "ON" },
    { 14, 33, "Off", "Violet Noise" },
    { 15, 12, "Tines", "Meh" },
    { 17, 52, "Off", "Seq Track 16" },
    { 19, 4, "Low Note", "Paraphonic" },
    { 24, 6, "Keyboard", "CV 4" },
    { 26, 4, "Flt 1", "Osc Split" },
    { 27, 2, "Long", "Short" },
    { 28, 3, "Normal", "Play Once" },
    { 29, 7, "Sequencer", "CV 4" },
    { 30, 4, "Forward", "Random" },
    { 31, 2, "16 x 16", "32 x 8" },
};
} // namespace

TEST (ParDes, ValueTextsByDisplayType)
{
    for (auto& c : valueTexts)
        EXPECT_EQ (ParDes::formatParameterValue (c.displayType, c.value), c.text)
            << "type " << c.displayType << ", value " << c.value;
}

TEST (ParDes, ListsHaveTheirLengthsAndEnds)
{
    for (auto& list : lists)
    {
        // Adds the display type to the failure messages of all the checks for this list.
        SCOPED_TRACE (list.displayType);
        EXPECT_EQ (ParDes::formatParameterValue (list.displayType, 0), list.first);
        EXPECT_EQ (ParDes::formatParameterValue (list.displayType, list.length - 1), list.last);
        EXPECT_EQ (ParDes::formatParameterValue (list.displayType, list.length), "");
        EXPECT_EQ (ParDes::formatParameterValue (list.displayType, -1), "");

        // Looks for gaps in the middle, which the checks of the two ends would miss.
        for (int v = 0; v < list.length; ++v)
            EXPECT_TRUE (ParDes::formatParameterValue (list.displayType, v).isNotEmpty()) << v;
    }
}

TEST (ParDes, GeneratedEntriesOfTheModulationLists)
{
    // Sequencer tracks start at 36, so track n is source 35 + n and track 16 is 51. The entry
    // before them is included to catch a run that starts one place off.
    const std::pair<int, const char*> sources[] = { { 35, "CV Input 4" }, { 36, "Seq Track 1" }, { 51, "Seq Track 16" } };

    for (auto [value, text] : sources)
        EXPECT_EQ (ParDes::getModSourceName (value), text);

    // Each numbered run is checked at its first and last entry: Mod n Amount is 96 + n, Ext CV Out
    // n is 112 + n, Seq 1 Ch Out n is 116 + n and Seq 2 Ch Out n is 132 + n.
    const std::pair<int, const char*> destinations[] = {
        { 96, "All Env Release" }, { 97, "Mod 1 Amount" }, { 112, "Mod 16 Amount" }, { 113, "Ext CV Out 1" },
        { 116, "Ext CV Out 4" }, { 117, "Seq 1 Ch Out 1" }, { 132, "Seq 1 Ch Out 16" },
        { 133, "Seq 2 Ch Out 1" }, { 148, "Seq 2 Ch Out 16" }, { 149, "Sequencer Note" }, { 150, "" } };

    for (auto [value, text] : destinations)
        EXPECT_EQ (ParDes::getModDestinationName (value), text) << value;

    EXPECT_EQ (ParDes::getOscShapeName (32), "Violet Noise");
    EXPECT_EQ (ParDes::getOscShapeName (33), "");
}

TEST (ParDes, CategoryNames)
{
    EXPECT_EQ (ParDes::getCategoryName (0), "- Not Assigned -");
    EXPECT_EQ (ParDes::getCategoryName (1), "Keys");
    EXPECT_EQ (ParDes::getCategoryName (25), "Arpeggiator");
    EXPECT_EQ (ParDes::getCategoryName (26), "");   // the librarian's "LIST ALL" filter
    EXPECT_EQ (ParDes::getCategoryName (-1), "");

    // Goes through the count that other code uses, so raising it without adding a name fails here.
    for (int category = 0; category < NUM_PROGRAM_CATEGORIES; ++category)
        EXPECT_TRUE (ParDes::getCategoryName (category).isNotEmpty());
}

// Every value a table row can take has a text, so the host never shows an empty value.
TEST (ParDes, EveryValueOfEveryParameterHasAText)
{
    ParameterTable table;

    for (int row = 0; row < table.getNumRows(); ++row)
    {
        // Unnamed rows are bytes without a parameter, so no value text is ever asked for on their
        // behalf.
        if (! table.isNamed (row))
            continue;

        // The maximum is inclusive: "Shape 1" goes up to 32 and its type 14 has 33 entries, 0 to
        // 32. Raising a maximum without extending the list makes this fail.
        for (int v = table.getMinimum (row); v <= table.getMaximum (row); ++v)
            EXPECT_TRUE (ParDes::formatParameterValue (table.getDisplayType (row), v).isNotEmpty())
                << table.getName (row) << " = " << v;
    }
}
