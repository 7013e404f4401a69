#pragma once

#include "tests/common/SimulatedInstrument.h"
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
