#pragma once

#include "engine/MIDI_PORTS_Control.h"
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

// The audio side's hand-overs, each with its due time (an NRPN as its four controllers), and the
// clock it reads them from: the test's own, or the real one (the millisecond counter the simulated
// instrument stamps its arrivals with). A block may be held where it first reads the clock, at its
// start, with the audio side held, so that another thread surely acts meanwhile.
class HandOverLog : public MIDI_PORTS_Control::AudioSendProbe
{
public:
    struct HandedOver
    {
        juce::MidiMessage message;
        double dueMs;
    };

    double nowMs() override
    {
        if (threadToHold.load() == std::this_thread::get_id())
        {
            threadToHold = std::thread::id();
            held.signal();
            resumed.wait (10000);
        }
        return realClock ? juce::Time::getMillisecondCounterHiRes() : clockMs;
    }

    // The calling thread stops where it next reads the clock, until resume.
    void holdThisThreadAtTheClock() { threadToHold = std::this_thread::get_id(); }
    bool waitUntilHeld (int timeoutMs) { return held.wait (timeoutMs); }
    void resume() { resumed.signal(); }

    void handedOver (const juce::uint8* data, int size, double dueMs) override
    {
        if (size == nrpnBytes && (data[0] & 0xf0) == 0xb0 && data[1] == 99)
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

    static constexpr int nrpnBytes = 12;  // an NRPN as four three-byte controllers, handed over at once

    bool realClock = false;
    double clockMs = 1000.0;
    std::vector<HandedOver> log;

private:
    std::atomic<std::thread::id> threadToHold {};
    juce::WaitableEvent held, resumed;
};
