#include "controls/HlvContKind.h"
#include "editor/SectionLayout.h"
#include "editor/SectionRows.h"
#include "model/ParDes.h"
#include "model/ParameterTable.h"

#include <gtest/gtest.h>

// Every row of every section table, checked against the parameter table: the panel finds a
// control through its parameter's section, shows its value with its own text style and clamps
// to its own range, so a row that disagrees with the table shows or sends wrong values.

namespace
{
constexpr int numSectionIds = 28;

juce::String where (int section, int index, const ControlRow& row)
{
    return "section " + juce::String (section) + " control " + juce::String (index) + " (" + row.caption + ", parameter "
         + juce::String (row.parameterId) + ")";
}

bool isKnownKind (int kind)
{
    for (int k : { HLVCONT_MENU, HLVCONT_TOGGLE, HLVCONT_KNOB, HLVCONT_BUTTON })
        if (kind == k)
            return true;
    return false;
}
} // namespace

TEST (SectionTable, EveryRowAgreesWithTheParameterTable)
{
    const ParameterTable table;
    for (int section = 0; section < numSectionIds; ++section)
    {
        const auto& contents = sectionContents (section);
        for (int i = 0; i < contents.controls.size; ++i)
        {
            const auto& row = contents.controls.items[i];
            SCOPED_TRACE (where (section, i, row).toStdString());
            const int tableRow = table.rowOfParameter (row.parameterId);
            ASSERT_NE (tableRow, PARAM_NONE);
            ASSERT_TRUE (table.isNamed (tableRow));
            EXPECT_EQ (table.getSection (tableRow), section);
            EXPECT_TRUE (isKnownKind (row.kind));
            EXPECT_GE (row.minimum, table.getMinimum (tableRow));
            EXPECT_LE (row.maximum, table.getMaximum (tableRow));
            EXPECT_LT (row.minimum, row.maximum);
        }
    }
}

// A menu offers one item per value of its range: each needs a text of its style.
TEST (SectionTable, EveryValueOfEveryControlHasAText)
{
    for (int section = 0; section < numSectionIds; ++section)
        for (const auto& row : sectionContents (section).controls)
            for (int value = row.minimum; value <= row.maximum; ++value)
                ASSERT_TRUE (ParDes::formatParameterValue (row.textStyle, value).isNotEmpty())
                    << where (section, 0, row) << " value " << value << " style " << row.textStyle;
}

// Controls lie inside their section (below its title bar), where a click can reach them.
TEST (SectionTable, ControlsLieInsideTheirSection)
{
    constexpr int titleBarHeight = 16;
    for (int section = 0; section < numSectionIds; ++section)
    {
        const auto place = placeOfSection (section);
        for (const auto& row : sectionContents (section).controls)
        {
            const int top = row.y - 16;
            EXPECT_TRUE (row.x >= 0 && top >= titleBarHeight && row.x + row.width <= place.width
                         && top + row.height <= place.height)
                << where (section, 0, row) << " at " << row.x << "," << top << " " << row.width << "x" << row.height
                << " in a section of " << place.width << "x" << place.height;
        }
    }
}

// The envelope editor writes its drags into controls 3 to 6: they must be the attack, decay,
// sustain and release of one and the same envelope.
TEST (SectionTable, EnvelopeSectionsHoldTheirSegmentsAtPositionsThreeToSix)
{
    constexpr int firstAttack = 194, envelopes = 5;
    int envelopeSections = 0;
    for (int section = 0; section < numSectionIds; ++section)
    {
        const auto& contents = sectionContents (section);
        if (contents.envelopeX == SectionContents::noEnvelope)
            continue;

        ++envelopeSections;
        ASSERT_GE (contents.controls.size, 7) << "section " << section;
        const int family = contents.controls.items[3].parameterId - firstAttack;
        ASSERT_TRUE (family >= 0 && family < envelopes) << "section " << section;
        for (int segment = 0; segment < 4; ++segment)
            EXPECT_EQ (contents.controls.items[3 + segment].parameterId, firstAttack + envelopes * segment + family)
                << "section " << section << " segment " << segment;
    }
    EXPECT_EQ (envelopeSections, 5);
}

TEST (SectionTable, EverySectionBeginsAtAPageStopAndSectionsWithoutAPlaceAreEmpty)
{
    for (int section = 0; section < numSectionIds; ++section)
    {
        const auto place = placeOfSection (section);
        EXPECT_NE (std::find (std::begin (pageStops), std::end (pageStops), place.x), std::end (pageStops)) << section;
        if (place.width == 0)
        {
            EXPECT_EQ (sectionContents (section).controls.size, 0) << section;
        }
    }
    EXPECT_EQ (sectionContents (-1).controls.size, 0);
    EXPECT_EQ (sectionContents (numSectionIds).controls.size, 0);
}
