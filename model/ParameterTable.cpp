/*
 * Fills the columns with zeros and empty names, then lets forEachNamedParameterRow write the named
 * rows. The two lookups convert between ids and rows, which differ only above the program
 * parameters, where the ids skip ten numbers.
 */
#include "model/ParameterTable.h"
#include "model/ParameterRows.h"

ParameterTable::ParameterTable()
{
    // Every row starts as a record byte that is no parameter; the named rows then fill theirs.
    paramMin.assign (NUM_ROWS, 0);
    paramMax.assign (NUM_ROWS, 0);
    paramDisplayType.assign (NUM_ROWS, 0);
    paramSection.assign (NUM_ROWS, 0);
    paramNames.ensureStorageAllocated (NUM_ROWS);

    for (int row = 0; row < NUM_ROWS; ++row)
        paramNames.add ({});

    forEachNamedParameterRow ([this] (const ParameterRow& r)
    {
        // An empty name marks a free row, so a row claimed twice stops a debug build here.
        jassert (juce::isPositiveAndBelow (r.row, NUM_ROWS) && paramNames[r.row].isEmpty());
        const auto i = (size_t) r.row;
        paramMin[i]         = (int16_t) r.minimum;
        paramMax[i]         = (int16_t) r.maximum;
        paramDisplayType[i] = (int16_t) r.displayType;
        paramSection[i]     = (int16_t) r.section;
        paramNames.set (r.row, r.name);
    });
}

int ParameterTable::rowOfParameter (int parameterId) const noexcept
{
    if (juce::isPositiveAndBelow (parameterId, firstPseudoRow))
        return parameterId;

    // Id 1029 gives 1029 - 1024 = 5, below 1020 - 1014 = 6, and so row 1019; 1030 has no row.
    if (parameterId >= PARAM_PROGRAM_NUMBER && parameterId - PARAM_PROGRAM_NUMBER < getNumRows() - firstPseudoRow)
        return firstPseudoRow + (parameterId - PARAM_PROGRAM_NUMBER);

    return PARAM_NONE;
}

int ParameterTable::parameterOfRow (int row) const noexcept
{
    if (! juce::isPositiveAndBelow (row, getNumRows()))
        return PARAM_NONE;

    return row < firstPseudoRow ? row : PARAM_PROGRAM_NUMBER + (row - firstPseudoRow);
}
