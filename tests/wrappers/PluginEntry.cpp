#include "tests/wrappers/WrapperHostFixture.h"

namespace
{
std::atomic<TavrinAudioProcessor*> lastCreated { nullptr };
}

TavrinAudioProcessor* lastCreatedProcessor() { return lastCreated.load(); }

// The entry point JUCE's clients create the plug-in through. It does what the modules' own
// (plugin/PluginEntry.cpp, which this one keeps out of the link) does, and keeps the instance so
// that a test can hold the engine's locks.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* engine = new TavrinAudioProcessor();
    lastCreated = engine;
    return engine;
}
