#pragma once

#include "model/ParameterTable.h"

/** Translates between parameter ids 0 to 1023 and the NRPN numbers under which the instrument
    sends and receives them. NRPN numbers of 1024 and above (the instrument's global parameters)
    lie outside the map.

    Built once by the constructor and read-only afterwards. The arrays keep 0 for "none" (as
    parameter 0 and NRPN 0 belong to each other, 0 is ambiguous there); the lookups resolve it and
    answer PARAM_NONE for an id or number without a partner, inside or outside the map.
*/
class NrpnMap
{
public:
    static constexpr int SIZE = 1024;

    NrpnMap();

    /** The NRPN of a parameter id, or PARAM_NONE. */
    int nrpnOfParameter (int parameterId) const noexcept;
    /** The parameter id an incoming NRPN sets, or PARAM_NONE. */
    int parameterOfNrpn (int nrpn) const noexcept;

private:
    static int resolve (const std::vector<int16_t>& map, int index) noexcept;

    std::vector<int16_t> paramToNrpn, nrpnToParam;
};
