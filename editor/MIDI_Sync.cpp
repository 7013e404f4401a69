#include "editor/MIDI_Sync.h"

MIDI_Sync::MIDI_Sync()
{
    setSize (400, 200);
}

void MIDI_Sync::setup (int newMode, int newBufferRange, int newSampleRateIndex, juce::Array<int> newDelays)
{
    mode = newMode;
    bufferRange = newBufferRange;
    sampleRateIndex = newSampleRateIndex;
    delays = std::move (newDelays);
}
