#pragma once

#include "HostChecks.h"

// What a host does with the processor, checked through JUCE's hosting classes on a loaded module:
// programs, parameters and automation, the state round trip between two instances, processBlock
// with host MIDI, and processBlock under a transport the host drives.
void checkProcessor (juce::AudioPluginFormatManager& formats, const LoadedModule& module, CheckReport& report);
