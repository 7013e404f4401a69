#pragma once

#include "model/ParameterTable.h"
#include <juce_core/juce_core.h>

// The factory library image: four banks of 99 programs derived from the default program, framed
// by the bank markers, followed by the empty program-list section. The same seed always gives
// the same bytes.
juce::Array<juce::uint8> makeFactoryLibrary (const juce::Array<juce::uint8>& initProgram,
                                             const ParameterTable& table);
