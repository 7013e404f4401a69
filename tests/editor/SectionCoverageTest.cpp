#include "editor/EditorPanel.h"
#include "editor/SectionRows.h"
#include "model/ParameterTable.h"
#include <gtest/gtest.h>
#include <map>

namespace
{
// Named parameters of the panel's sections that no parameter control edits, and why.
struct Exception
{
    int first, last;
    const char* reason;
};

constexpr Exception parametersWithoutControl[] {
    { 375, 376, "program latch bytes: the latch buttons edit the plug-in's own latches 1028 and 1029" },
    { 398, 398, "sequencer track 1's destination is fixed on the instrument's own panel" },
    { 422, 1013, "sequencer steps, velocities, slews and resets" },
    { PARAM_SLIDER_1, PARAM_SLIDER_PRESS, "played on the touch strips and the X/Y pad" },
};

std::vector<int> expandedExceptions()
{
    std::vector<int> ids;
    for (const auto& e : parametersWithoutControl)
        for (int id = e.first; id <= e.last; ++id)
            ids.push_back (id);
    return ids;
}

// How many controls of the whole panel edit each parameter id.
std::map<int, int> controlsPerParameter()
{
    std::map<int, int> counts;
    for (int section = 0; section < EditorPanel::numSections; ++section)
        for (const auto& row : sectionContents (section).controls)
            ++counts[row.parameterId];
    return counts;
}

bool isPanelSection (int section) { return section >= 1 && section < EditorPanel::numSections; }
} // namespace

// Every named parameter that the table gives to a panel section has exactly one control, except
// for the listed ones, which have none; the program slot (no panel section) has none either.
TEST (SectionCoverage, EveryPanelParameterHasExactlyOneControlBesideTheExceptions)
{
    const ParameterTable table;
    const auto counts = controlsPerParameter();
    std::vector<int> withoutControl;

    for (int row = 0; row < table.getNumRows(); ++row)
    {
        const int id = table.parameterOfRow (row);
        const auto found = counts.find (id);
        const int controls = found == counts.end() ? 0 : found->second;

        if (! table.isNamed (row) || ! isPanelSection (table.getSection (row)))
        {
            EXPECT_EQ (controls, 0) << "parameter " << id << " is shown by no section but has a control";
            continue;
        }

        if (controls == 0)
            withoutControl.push_back (id);
        else
            EXPECT_EQ (controls, 1) << "parameter " << id << " (" << table.getName (row) << ")";
    }

    EXPECT_EQ (withoutControl, expandedExceptions());
}

// A control whose parameter has no row at all would edit nothing the instrument or host knows.
TEST (SectionCoverage, EveryControlEditsAParameterOfTheTable)
{
    const ParameterTable table;
    for (const auto& [id, count] : controlsPerParameter())
        EXPECT_NE (table.rowOfParameter (id), PARAM_NONE) << "control of unknown parameter " << id;
}
