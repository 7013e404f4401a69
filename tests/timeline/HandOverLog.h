#pragma once

#include "engine/MIDI_PORTS_Control.h"
#include "engine/MidiOutputQueue.h"
#include "engine/MidiOutputSender.h"
#include <algorithm>
#include <vector>

// The audio side's hand-overs, each with its due time (an NRPN as its four controllers), and the
// clock it reads them from: the test's own, or the real one.
class HandOverLog : public MIDI_PORTS_Control::AudioSendProbe
{
public:
    struct HandedOver
    {
        juce::MidiMessage message;
        double dueMs;
    };

    double nowMs() override { return realClock ? MidiOutputQueue::nowMs() : clockMs; }

    void handedOver (const juce::uint8* data, int size, double dueMs) override
    {
        if (size == MidiOutputSender::nrpnBytes && (data[0] & 0xf0) == 0xb0 && data[1] == 99)
            for (int i = 0; i < size; i += 3)
                log.push_back ({ juce::MidiMessage (data + i, 3), dueMs });
        else
            log.push_back ({ juce::MidiMessage (data, size), dueMs });
    }

    // The hand-overs that pass the filter, in the order of their due times (equal times in the
    // order handed over, as the output delivers them).
    template <typename Filter>
    std::vector<HandedOver> inDueOrder (Filter&& keep) const
    {
        std::vector<HandedOver> kept;
        for (auto& h : log)
            if (keep (h.message))
                kept.push_back (h);
        std::stable_sort (kept.begin(), kept.end(), [] (auto& a, auto& b) { return a.dueMs < b.dueMs; });
        return kept;
    }

    bool realClock = false;
    double clockMs = 1000.0;
    std::vector<HandedOver> log;
};
