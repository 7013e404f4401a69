#pragma once

#include "tests/common/SimulatedInstrument.h"
#include <array>
#include <set>

// The notes an instrument sounds after what it received, as channel x 128 + key.
inline std::set<int> soundingNotes (const std::vector<SimulatedInstrument::Received>& received)
{
    std::set<int> sounding;
    for (const auto& r : received)
    {
        const auto& m = r.message;
        if (m.isNoteOn())
            sounding.insert (m.getChannel() * 128 + m.getNoteNumber());
        else if (m.isNoteOff())
            sounding.erase (m.getChannel() * 128 + m.getNoteNumber());
        else if (m.isAllNotesOff())
            for (int key = 0; key < 128; ++key)
                sounding.erase (m.getChannel() * 128 + key);
    }
    return sounding;
}

// What a stream of channel messages leaves playing on an instrument that follows the MIDI
// standard, channel by channel: the keys held down, the notes the sustain and sostenuto
// pedals hold after their keys were let go, the pedals, the wheels, expression and pressure. All
// Notes Off lets go of the keys as their note-offs would, so under a held pedal their notes sound
// on; All Sound Off silences everything, and Reset All Controllers puts the channel at rest as
// MIDI's recommended practice lists it: pedals up, wheels centred, expression full, no pressure.
class PerformanceState
{
public:
    static constexpr int modWheel = 1, expression = 11, sustain = 64, portamento = 65, sostenuto = 66, soft = 67;
    static constexpr int bendCentre = 8192, expressionFull = 127;
    // The controllers Reset All Controllers puts back, and the value each is at rest.
    static constexpr int restControllers[] = { modWheel, expression, sustain, portamento, sostenuto, soft };
    static constexpr int restValue (int controller) { return controller == expression ? expressionFull : 0; }

    struct Channel
    {
        Channel() { controllers[expression] = expressionFull; }

        std::set<int> keys, sustained, sostenutoHeld;
        std::array<int, 128> controllers {};
        std::array<int, 128> keyPressure {};
        int bend = bendCentre, pressure = 0;

        bool atRest() const { return restText().empty(); }

        // What is off rest, as "cc64=127 bend=0 pressure=3 key60 pressure=9"; empty at rest.
        std::string restText() const
        {
            std::string text;
            for (const int controller : restControllers)
                if (controllers[(size_t) controller] != restValue (controller))
                    text += " cc" + std::to_string (controller) + "=" + std::to_string (controllers[(size_t) controller]);
            if (bend != bendCentre)
                text += " bend=" + std::to_string (bend);
            if (pressure != 0)
                text += " pressure=" + std::to_string (pressure);
            for (int key = 0; key < 128; ++key)
                if (keyPressure[(size_t) key] != 0)
                    text += " key" + std::to_string (key) + " pressure=" + std::to_string (keyPressure[(size_t) key]);
            return text.empty() ? text : text.substr (1);
        }
    };

    void apply (const juce::MidiMessage& m)
    {
        if (m.getRawDataSize() < 2 || m.getRawData()[0] < 0x80 || m.getRawData()[0] >= 0xf0)
            return;
        auto& c = channels[(size_t) m.getChannel()];
        if (m.isNoteOn())
            c.keys.insert (m.getNoteNumber());
        else if (m.isNoteOff())
            release (c, m.getNoteNumber());
        else if (m.isPitchWheel())
            c.bend = m.getPitchWheelValue();
        else if (m.isChannelPressure())
            c.pressure = m.getChannelPressureValue();
        else if (m.isAftertouch())
            c.keyPressure[(size_t) m.getNoteNumber()] = m.getAfterTouchValue();
        else if (m.isController())
            control (c, m.getControllerNumber(), m.getControllerValue());
    }

    // Channel x 128 + key of every note that sounds.
    std::set<int> sounding() const
    {
        std::set<int> notes;
        for (int channel = 1; channel <= 16; ++channel)
            for (const auto* held : { &channels[(size_t) channel].keys, &channels[(size_t) channel].sustained, &channels[(size_t) channel].sostenutoHeld })
                for (auto key : *held)
                    notes.insert (channel * 128 + key);
        return notes;
    }

    const Channel& channel (int number) const { return channels[(size_t) number]; }

private:
    // A key that was not down has no note to hold.
    static void release (Channel& c, int key)
    {
        if (c.keys.erase (key) != 0 && c.controllers[sustain] >= 64)
            c.sustained.insert (key);
    }

    static void control (Channel& c, int controller, int value)
    {
        const auto before = c.controllers[(size_t) controller];
        c.controllers[(size_t) controller] = value;
        if (controller == sustain && value < 64)
            c.sustained.clear();
        else if (controller == sostenuto && value >= 64 && before < 64)
            c.sostenutoHeld = c.keys;
        else if (controller == sostenuto && value < 64)
            c.sostenutoHeld.clear();
        else if (controller == 123)
        {
            const auto keys = c.keys;
            for (auto key : keys)
                release (c, key);
        }
        else if (controller == 120)
        {
            c.keys.clear();
            c.sustained.clear();
            c.sostenutoHeld.clear();
        }
        else if (controller == 121)
        {
            for (const int controller : restControllers)
                c.controllers[(size_t) controller] = restValue (controller);
            c.bend = bendCentre;
            c.pressure = 0;
            c.keyPressure.fill (0);
            c.sustained.clear();
            c.sostenutoHeld.clear();
        }
    }

    std::array<Channel, 17> channels;  // by channel number 1-16
};
