#pragma once

#include "HostChecks.h"

// Opens and closes the plug-in's editor `openings` times while an audio thread feeds it MIDI
// (controllers, pitch bend, notes) and a second thread automates its parameters, so the engine
// posts events to every editor while it is built, shown and destroyed.
void stressEditor (juce::AudioPluginInstance& plugin, int openings, CheckReport& report);
