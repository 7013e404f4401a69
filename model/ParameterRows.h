#pragma once

#include <juce_core/juce_core.h>
#include <functional>

// The constant data behind ParameterTable and NrpnMap, expanded one row at a time. Used only by
// their builders.

constexpr int NO_NRPN = -1;

/** One named row of the parameter table with the NRPN of its parameter (NO_NRPN for none, and
    for the extra parameters 1024 to 1029, which lie outside the NRPN map). */
struct ParameterRow
{
    int row;
    juce::String name;
    int section, minimum, maximum, displayType;
    int nrpn;
};

/** Calls visit for every named row, grouped by panel section (not in row order). */
void forEachNamedParameterRow (const std::function<void (const ParameterRow&)>& visit);

/** Record bytes that have an NRPN but no named row. `received` tells whether an incoming NRPN
    leads back to these bytes: the name bytes share their NRPN numbers with sequencer velocities,
    which take those numbers when they arrive from the instrument. */
struct NrpnOnlyRun
{
    int firstParameter, count, firstNrpn;
    bool received;
};

/** Calls visit for every run of NrpnOnlyRun. */
void forEachNrpnOnlyRun (const std::function<void (const NrpnOnlyRun&)>& visit);
