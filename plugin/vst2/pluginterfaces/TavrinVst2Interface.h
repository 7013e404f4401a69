// The VST 2.4 interface for JUCE's VST2 client and host, built on Debian's FST definitions.
// JUCE includes this inside its own namespace, so nothing here may include system headers.
#pragma once

#define FST2VST 1

// Two structs are shorter in FST than in the 2.4 binary layout that hosts and plug-ins
// exchange: the speaker arrangement ends in an open array where the layout holds eight
// speakers (JUCE allocates and copies it at that size), and the pin properties lack their
// 48 reserved bytes (JUCE writes a label's terminator past the short label). Let FST name
// its forms otherwise and declare the full-size ones below, with the same leading fields.
#define VstSpeakerArrangement FstOpenSpeakerArrangement
#define VstPinProperties FstShortPinProperties
#include <pluginterfaces/fst/fst.h>
#undef VstSpeakerArrangement
#undef VstPinProperties

struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};

struct VstPinProperties
{
    char label[64];
    int flags;
    int arrangementType;
    char shortLabel[8];
    char reserved[48];
};
