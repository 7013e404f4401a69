/*
 * Numbers the named table rows in one pass and keeps both directions as arrays, so each lookup is
 * a bounds check and one read. With rows named, unnamed, named, paramToHost becomes 0, 2000, 1.
 */
#include "model/HostParameterMap.h"

HostParameterMap::HostParameterMap (const ParameterTable& table)
{
    paramToHost.reserve ((size_t) table.getNumRows());

    for (int row = 0; row < table.getNumRows(); ++row)
    {
        if (table.isNamed (row))
        {
            // The size before the push is the new parameter's host index, so this line must come
            // first.
            paramToHost.push_back ((int32_t) hostToParam.size());
            hostToParam.push_back (table.parameterOfRow (row));
        }
        else
        {
            paramToHost.push_back (HOST_INDEX_NONE);
        }
    }
}

int HostParameterMap::hostIndexOfRow (int row) const noexcept
{
    return juce::isPositiveAndBelow (row, (int) paramToHost.size()) ? paramToHost[(size_t) row]
                                                                     : HOST_INDEX_NONE;
}

int HostParameterMap::parameterOfHostIndex (int hostIndex) const noexcept
{
    return juce::isPositiveAndBelow (hostIndex, (int) hostToParam.size()) ? hostToParam[(size_t) hostIndex]
                                                                          : PARAM_NONE;
}
