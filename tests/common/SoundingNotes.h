#pragma once

#include "tests/common/SimulatedInstrument.h"
#include <map>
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

// Where what an instrument received leaves its pedals (sustain 64, sostenuto 66, soft 67) and
// wheels (mod wheel 1, pitch bend) off rest, one text each: "ch1 cc64=127", "ch1 bend=16383".
// Empty when every channel is at rest.
inline std::vector<std::string> controlsOffRest (const std::vector<SimulatedInstrument::Received>& received)
{
    std::map<std::pair<int, std::string>, int> last;  // (channel, control) -> value
    for (const auto& r : received)
    {
        const auto& m = r.message;
        if (m.isPitchWheel())
        {
            last[{ m.getChannel(), "bend" }] = m.getPitchWheelValue();
        }
        else if (m.isResetAllControllers())
        {
            for (auto& [key, value] : last)
                if (key.first == m.getChannel())
                    value = key.second == "bend" ? 8192 : 0;
        }
        else if (m.isController())
        {
            for (int controller : { 1, 64, 66, 67 })
                if (m.getControllerNumber() == controller)
                    last[{ m.getChannel(), "cc" + std::to_string (controller) }] = m.getControllerValue();
        }
    }
    std::vector<std::string> offRest;
    for (const auto& [key, value] : last)
        if (value != (key.second == "bend" ? 8192 : 0))
            offRest.push_back ("ch" + std::to_string (key.first) + " " + key.second + "=" + std::to_string (value));
    return offRest;
}
