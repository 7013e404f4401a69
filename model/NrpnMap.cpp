/*
 * Fills one 1024-entry array per direction, first from the parameter rows and then from the
 * NRPN-only runs; both lookups go through one routine that tells a real 0 from an empty entry.
 */
#include "model/NrpnMap.h"
#include "model/ParameterRows.h"

NrpnMap::NrpnMap()
{
    paramToNrpn.assign (SIZE, 0);
    nrpnToParam.assign (SIZE, 0);

    auto link = [this] (int parameter, int nrpn, bool received)
    {
        jassert (juce::isPositiveAndBelow (parameter, SIZE) && juce::isPositiveAndBelow (nrpn, SIZE));
        paramToNrpn[(size_t) parameter] = (int16_t) nrpn;

        // A pair that is not received leaves the incoming direction alone, so another parameter
        // may own that NRPN there.
        if (received)
        {
            jassert (nrpnToParam[(size_t) nrpn] == 0);
            nrpnToParam[(size_t) nrpn] = (int16_t) parameter;
        }
    };

    forEachNamedParameterRow ([&link] (const ParameterRow& r)
    {
        if (r.nrpn != NO_NRPN)
            link (r.row, r.nrpn, true);
    });

    forEachNrpnOnlyRun ([&link] (const NrpnOnlyRun& run)
    {
        for (int i = 0; i < run.count; ++i)
            link (run.firstParameter + i, run.firstNrpn + i, run.received);
    });
}

int NrpnMap::resolve (const std::vector<int16_t>& map, int index) noexcept
{
    if (! juce::isPositiveAndBelow (index, (int) map.size()))
        return PARAM_NONE;

    const int partner = map[(size_t) index];
    // At index 0 a stored 0 is the real partner; at index 5 it means none.
    return partner != 0 || index == 0 ? partner : PARAM_NONE;
}

int NrpnMap::nrpnOfParameter (int parameterId) const noexcept
{
    return resolve (paramToNrpn, parameterId);
}

int NrpnMap::parameterOfNrpn (int nrpn) const noexcept
{
    return resolve (nrpnToParam, nrpn);
}
