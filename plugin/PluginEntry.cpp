#include "engine/TavrinAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TavrinAudioProcessor();
}
