#pragma once

#include <juce_core/juce_core.h>
#include <cstdint>
#include <vector>

// Parameter ids 0 to 1013 are program parameters: the byte of that index in the program record.
// Ids 1014 to 1023 are record bytes that are no parameter. The six ids below exist only in this
// plug-in (performance controls and the program slot).
constexpr int NUM_PROGRAM_PARAMETERS = 1014;
constexpr int PARAM_PROGRAM_NUMBER   = 1024;  // program location 0 to 791
constexpr int PARAM_SLIDER_1         = 1025;
constexpr int PARAM_SLIDER_2         = 1026;
constexpr int PARAM_SLIDER_PRESS     = 1027;
constexpr int PARAM_SLIDER_LATCH_1   = 1028;
constexpr int PARAM_SLIDER_LATCH_2   = 1029;

// Answer of the lookups below for an id, row or NRPN that stands for no parameter.
constexpr int PARAM_NONE = -1;

/** Name, range, display type and panel section of every parameter: one row per program
    parameter (rows 0 to 1013, row = id) and one per extra parameter 1024 to 1029 (rows 1014 to
    1019). A row with an empty name is a record byte that is no parameter; all its columns are 0.

    Built once by the constructor and read-only afterwards, so any thread may read it without a
    lock. Every lookup tests its index and answers 0 (or the empty name) outside the table.
*/
class ParameterTable
{
public:
    static constexpr int NUM_ROWS = 1020;

    ParameterTable();

    int getNumRows() const noexcept                      { return (int) paramMax.size(); }
    int getFirstPseudoRow() const noexcept               { return firstPseudoRow; }

    /** The row of a parameter id, or PARAM_NONE for an id without a row (1014 to 1023, others). */
    int rowOfParameter (int parameterId) const noexcept;
    /** The parameter id of a row, or PARAM_NONE outside the table. */
    int parameterOfRow (int row) const noexcept;

    int getMinimum (int row) const noexcept              { return lookUp (paramMin, row); }
    int getMaximum (int row) const noexcept              { return lookUp (paramMax, row); }
    int getDisplayType (int row) const noexcept          { return lookUp (paramDisplayType, row); }
    int getSection (int row) const noexcept              { return lookUp (paramSection, row); }
    juce::String getName (int row) const                 { return paramNames[row]; }  // "" outside
    bool isNamed (int row) const                         { return getName (row).isNotEmpty(); }

private:
    static int lookUp (const std::vector<int16_t>& column, int row) noexcept
    {
        return juce::isPositiveAndBelow (row, (int) column.size()) ? column[(size_t) row] : 0;
    }

    std::vector<int16_t> paramMin, paramMax, paramDisplayType;
    juce::StringArray paramNames;
    std::vector<int16_t> paramSection;
    static constexpr int firstPseudoRow = NUM_PROGRAM_PARAMETERS;
};
