#pragma once

#include "HostChecks.h"

// The host's state round trip over every parameter the state holds, `rounds` times with the
// plug-in's editor open: random values set, the saved state restored, and every value read back
// as it was saved.
void checkStateRoundTrips (juce::AudioPluginInstance& plugin, int rounds, CheckReport& report);
