#include "StateRoundTrips.h"
#include "EditorWindow.h"

namespace
{
constexpr int numHostParameters = 879;
constexpr int firstPerformanceIndex = 874, lastPerformanceIndex = 878;  // sliders and latches: no part of a state
constexpr size_t groupSize = 220;

std::vector<juce::AudioProcessorParameter*> parametersInTheState (juce::AudioPluginInstance& plugin)
{
    std::vector<juce::AudioProcessorParameter*> held;
    const auto& all = plugin.getParameters();
    for (int i = 0; i < juce::jmin (numHostParameters, all.size()); ++i)
        if (i < firstPerformanceIndex || i > lastPerformanceIndex)
            held.push_back (all[i]);
    return held;
}

// One round over every parameter, as pluginval's state test goes through them, in groups: the
// state saved, then for each group a random value set on each of its parameters and the saved
// state restored, after which the group must read as it was saved. The parameters that do not, as
// text; empty when all do.
juce::String oneRound (juce::AudioPluginInstance& plugin, const std::vector<juce::AudioProcessorParameter*>& parameters, juce::Random& random)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    std::vector<float> saved;
    for (auto* parameter : parameters)
        saved.push_back (parameter->getValue());

    juce::StringArray wrong;
    for (size_t first = 0; first < parameters.size(); first += groupSize)
    {
        const auto end = std::min (first + groupSize, parameters.size());
        for (auto i = first; i < end; ++i)
            parameters[i]->setValue (random.nextFloat());
        plugin.setStateInformation (state.getData(), (int) state.getSize());
        for (auto i = first; i < end; ++i)
            if (const auto value = parameters[i]->getValue(); value != saved[i])
                wrong.add (parameters[i]->getName (64) + " reads " + juce::String (value) + " for " + juce::String (saved[i]));
    }
    return wrong.joinIntoString (", ");
}
}

void checkStateRoundTrips (juce::AudioPluginInstance& plugin, int rounds, CheckReport& report)
{
    EditorWindow window (plugin);
    report.expect (window.getEditor() != nullptr, "editor open");
    const auto parameters = parametersInTheState (plugin);
    report.expect (parameters.size() == numHostParameters - 5, juce::String ((int) parameters.size()) + " parameters in the state");

    juce::Random random (50);
    int wrongRounds = 0;
    juce::String firstWrong;
    for (int round = 0; round < rounds; ++round)
    {
        const auto wrong = oneRound (plugin, parameters, random);
        if (wrong.isNotEmpty() && wrongRounds++ == 0)
            firstWrong = "round " + juce::String (round + 1) + ": " + wrong.substring (0, 300);
        pumpMessagesFor (5);  // the editor takes the engine's events
    }
    report.expect (wrongRounds == 0, "every value restored in " + juce::String (rounds - wrongRounds) + " of " + juce::String (rounds)
                                         + " rounds with the editor open" + (firstWrong.isEmpty() ? juce::String() : "; " + firstWrong));
}
