/*
 * Times turning parameter values into display text and sets that against turning the same number
 * of integers into strings. The parameter list is built before the timing, so the table lookups
 * cost the measured passes nothing. Both sides run through one loop that takes the text function
 * as an argument, so the loop's own cost weighs on both alike. The integer side runs first and
 * gives the divisor for x_bound.
 */
#include "model/HostParameterMap.h"
#include "model/ParDes.h"
#include "model/ParameterTable.h"
#include <benchmark/benchmark.h>
#include <chrono>

// The host asks for the text of any parameter value at any time; this measures writing the text
// of every value of every host parameter, against writing the same number of plain integers.

namespace
{
struct HostParameter
{
    int displayType, maximum;
};

std::vector<HostParameter> hostParameters()
{
    ParameterTable table;
    HostParameterMap host (table);
    std::vector<HostParameter> parameters;

    for (int h = 0; h < host.getNumHostParameters(); ++h)
    {
        // A host index is not a table row: it leads to a parameter first, then to that parameter's
        // row.
        const int row = table.rowOfParameter (host.parameterOfHostIndex (h));
        parameters.push_back ({ table.getDisplayType (row), table.getMaximum (row) });
    }

    return parameters;
}

// The summed lengths make the result depend on the texts, so writing them can't be dropped as
// unused work.
template <typename TextOf>
int writeAllTexts (const std::vector<HostParameter>& parameters, TextOf&& textOf)
{
    int characters = 0;

    for (auto& p : parameters)
        for (int v = 0; v <= p.maximum; ++v)
            characters += textOf (p, v).length();

    return characters;
}

juce::String valueText (const HostParameter& p, int v)    { return ParDes::formatParameterValue (p.displayType, v); }
juce::String integerText (const HostParameter&, int v)    { return juce::String (v); }

// The fastest of a few passes of plain integer texts, in seconds.
double integerPassSeconds (const std::vector<HostParameter>& parameters)
{
    double best = 1.0e9;

    for (int pass = 0; pass < 5; ++pass)
    {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (writeAllTexts (parameters, integerText));
        best = std::min (best, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }

    return best;
}
} // namespace

static void BM_AllHostParameterValueTexts (benchmark::State& state)
{
    const auto parameters = hostParameters();
    int64_t textsPerPass = 0;

    // Both ends of the range count: a maximum of 127 gives 128 texts.
    for (auto& p : parameters)
        textsPerPass += p.maximum + 1;

    const double boundNsPerText = integerPassSeconds (parameters) * 1.0e9 / (double) textsPerPass;
    double seconds = 0;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (writeAllTexts (parameters, valueText));
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    // A mean over the iterations, while the bound is a fastest pass, so disturbances raise
    // x_bound. 1000 texts, 2 iterations and 0.0004 s in total give 200 ns; against a bound of 100
    // ns x_bound is 2.
    const double nsPerText = seconds * 1.0e9 / ((double) textsPerPass * (double) state.iterations());
    state.SetItemsProcessed (state.iterations() * textsPerPass);
    state.counters["host_params"] = (double) parameters.size();
    state.counters["texts_per_pass"] = (double) textsPerPass;
    state.counters["ns_per_text"] = nsPerText;
    state.counters["bound_ns_per_int_text"] = boundNsPerText;
    state.counters["x_bound"] = nsPerText / boundNsPerText;
}
BENCHMARK (BM_AllHostParameterValueTexts)->Unit (benchmark::kMillisecond);
