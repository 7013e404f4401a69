#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The raw bytes of a MIDI message, for comparing what was sent with what was expected.
inline juce::Array<juce::uint8> bytesOf (const juce::MidiMessage& m) { return { m.getRawData(), m.getRawDataSize() }; }

// The positions where two byte arrays differ, with both bytes: "index: a vs b, ...".
inline juce::String differingBytes (const juce::Array<juce::uint8>& a, const juce::Array<juce::uint8>& b)
{
    juce::StringArray texts;
    for (int i = 0; i < juce::jmax (a.size(), b.size()); ++i)
        if (a[i] != b[i])
            texts.add (juce::String (i) + ": " + juce::String (a[i]) + " vs " + juce::String (b[i]));
    return texts.joinIntoString (", ");
}
