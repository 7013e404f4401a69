#pragma once

#include "HostChecks.h"

// A module whose MIDI output hangs in its driver (the test-only module built from
// tests/host/module): its processor is destroyed while the output's thread is inside the device,
// the host unloads the module, and then the device returns. The process must live on, since the
// thread returns into the module's code. Returns the process's exit code.
int checkHungOutput (const juce::String& path);
