#pragma once

#include <juce_core/juce_core.h>

// Readings of a raw channel message, as the way to the instrument and its output follow the notes
// that sound: a note-on with velocity 0 is a note-off.
namespace MidiBytes
{
inline bool isNoteOn (const juce::uint8* data, int size) noexcept  { return size >= 3 && (data[0] & 0xf0) == 0x90 && data[2] != 0; }
inline bool isNoteOff (const juce::uint8* data, int size) noexcept { return size >= 3 && ((data[0] & 0xf0) == 0x80 || ((data[0] & 0xf0) == 0x90 && data[2] == 0)); }
inline bool isProgramChange (const juce::uint8* data, int size) noexcept { return size >= 2 && (data[0] & 0xf0) == 0xc0; }
inline bool isController (const juce::uint8* data, int size, int number) noexcept { return size >= 3 && (data[0] & 0xf0) == 0xb0 && data[1] == number; }
// The bytes a DIN MIDI link carries in a second.
constexpr double dinBytesPerSecond = 3125.0;

// A note's place in tables of every key of every channel: channel x 128 + key.
inline size_t noteIndex (const juce::uint8* data) noexcept { return (size_t) ((data[0] & 0x0f) * 128 + (data[1] & 0x7f)); }

// The pedals an instrument holds down until told otherwise: sustain, portamento, sostenuto and
// soft; and the controllers that shape a sound as it plays, the mod wheel and expression.
constexpr int pedalControllers[] = { 64, 65, 66, 67 };
constexpr int modWheelController = 1, expressionController = 11;
inline bool isPerformanceController (int controller) noexcept
{
    return (controller >= 64 && controller <= 67) || controller == modWheelController || controller == expressionController;
}

// The clock and its transport messages: Song Position, Clock, Start, Continue, Stop.
inline bool isClock (const juce::uint8* data, int size) noexcept
{
    return size > 0 && (data[0] == 0xf2 || data[0] == 0xf8 || (data[0] >= 0xfa && data[0] <= 0xfc));
}

// What plays the instrument rather than sets it: notes, pressure, pitch bend, the pedals, the
// mod wheel, expression and the clock. Program selections and parameter values are not of it.
inline bool shapesSound (const juce::uint8* data, int size) noexcept
{
    if (size <= 0)
        return false;
    switch (data[0] & 0xf0)
    {
        case 0x80: case 0x90: case 0xa0: case 0xd0: case 0xe0: return true;
        case 0xb0: return size >= 3 && isPerformanceController (data[1]);
        default: return isClock (data, size);
    }
}
}
