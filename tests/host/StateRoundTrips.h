#pragma once

#include "HostChecks.h"

// The host's state round trip, `rounds` times with the plug-in's editor open: the state saved,
// every parameter the state holds set to a random value, the state restored, and every value read
// back as it was saved.
void checkStateRoundTrips (juce::AudioPluginInstance& plugin, int rounds, CheckReport& report);
