#pragma once

#include <juce_core/juce_core.h>

// The default program every new program starts from ("Basic Program", category 0), written out
// from its listing of non-zero bytes.
juce::Array<juce::uint8> makeInitProgram();
