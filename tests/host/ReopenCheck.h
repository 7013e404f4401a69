#pragma once

#include "HostChecks.h"

// Opens the module, plays notes through it and closes it, `times` times, as a host's plug-in scan
// or a project opened again does. The host unloads the module as soon as its last instance has
// closed, so nothing the plug-in started may still run the module's code by then: a thread that
// does crashes the host, now or a few rounds later.
void checkReopening (const juce::String& path, int times, CheckReport& report);
