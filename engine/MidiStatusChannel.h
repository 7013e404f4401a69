#pragma once

#include <juce_core/juce_core.h>

// The channel a status byte carries: 0 (and anything below) counts as channel 1, anything above
// 16 as channel 16.
inline int statusChannel (int channel) { return juce::jlimit (1, 16, channel); }
