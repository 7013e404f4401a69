#pragma once

#include <juce_core/juce_core.h>

// Readings of a raw channel message, as the output and the host backlog follow the notes that
// sound: a note-on with velocity 0 is a note-off.
namespace MidiBytes
{
inline bool isNoteOn (const juce::uint8* data, int size) noexcept  { return size >= 3 && (data[0] & 0xf0) == 0x90 && data[2] != 0; }
inline bool isNoteOff (const juce::uint8* data, int size) noexcept { return size >= 3 && ((data[0] & 0xf0) == 0x80 || ((data[0] & 0xf0) == 0x90 && data[2] == 0)); }
inline bool isProgramChange (const juce::uint8* data, int size) noexcept { return size >= 2 && (data[0] & 0xf0) == 0xc0; }
inline bool isController (const juce::uint8* data, int size, int number) noexcept { return size >= 3 && (data[0] & 0xf0) == 0xb0 && data[1] == number; }
// A note's place in tables of every key of every channel: channel x 128 + key.
inline size_t noteIndex (const juce::uint8* data) noexcept { return (size_t) ((data[0] & 0x0f) * 128 + (data[1] & 0x7f)); }
}
