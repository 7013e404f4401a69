// The VST 2.4 interface for JUCE's VST2 client and host, built on Debian's FST definitions.
// JUCE includes this inside its own namespace, so nothing here may include system headers.
#pragma once

#define FST2VST 1

// FST ends the speaker arrangement with an open array, but the 2.4 binary layout (and JUCE,
// which allocates and copies it) holds eight speakers. Let FST name its open form otherwise
// and declare the full-size one below, with the same leading fields.
#define VstSpeakerArrangement FstOpenSpeakerArrangement
#include <pluginterfaces/fst/fst.h>
#undef VstSpeakerArrangement

struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};
