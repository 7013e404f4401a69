#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The raw bytes of a MIDI message, for comparing what was sent with what was expected.
inline juce::Array<juce::uint8> bytesOf (const juce::MidiMessage& m) { return { m.getRawData(), m.getRawDataSize() }; }
