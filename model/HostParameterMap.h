#pragma once

#include "model/ParameterTable.h"

// Host index of a table row that is no host parameter.
constexpr int HOST_INDEX_NONE = 2000;

/** Translates between table rows and the host's parameter list: the named rows, in row order,
    take host indices 0, 1, 2, ... (879 in all: the 873 named program parameters, then the six
    extra parameters 1024 to 1029).

    Built once from a ParameterTable and read-only afterwards.
*/
class HostParameterMap
{
public:
    explicit HostParameterMap (const ParameterTable& table);

    int getNumHostParameters() const noexcept  { return (int) hostToParam.size(); }

    /** The host index of a table row, or HOST_INDEX_NONE (also for a row outside the table). */
    int hostIndexOfRow (int row) const noexcept;
    /** The parameter id at a host index, or PARAM_NONE outside the host's list. */
    int parameterOfHostIndex (int hostIndex) const noexcept;

private:
    std::vector<int32_t> paramToHost, hostToParam;
};
