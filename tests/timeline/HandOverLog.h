#pragma once

#include "engine/way/WayToTheInstrument.h"
#include <algorithm>
#include <mutex>
#include <atomic>
#include <thread>
#include <vector>

// The audio side's hand-overs, each with its due time (an NRPN as its four controllers), and the
// clock it reads them from: the test's own, or the real one. A block may be held where it first
// reads the clock, at its start, with the audio side held, so that another thread surely acts
// meanwhile.
class HandOverLog : public WayToTheInstrument::Probe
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
        return realClock ? MidiOutputQueue::nowMs() : clockMs;
    }

    // The calling thread stops where it next reads the clock, until resume.
    void holdThisThreadAtTheClock() { threadToHold = std::this_thread::get_id(); }
    bool waitUntilHeld (int timeoutMs) { return held.wait (timeoutMs); }
    void resume() { resumed.signal(); }

    // Whichever thread places the host's messages on the way to the instrument reports them here.
    void handedOver (const juce::uint8* data, int size, double dueMs) override
    {
        const std::lock_guard<std::mutex> sl (logLock);
        if (size == nrpnBytes && (data[0] & 0xf0) == 0xb0 && data[1] == 99)
            for (int i = 0; i < size; i += 3)
                log.push_back ({ juce::MidiMessage (data + i, 3), dueMs });
        else
            log.push_back ({ juce::MidiMessage (data, size), dueMs });
    }

    std::vector<HandedOver> entries() const { const std::lock_guard<std::mutex> sl (logLock); return log; }
    size_t size() const { const std::lock_guard<std::mutex> sl (logLock); return log.size(); }
    HandedOver at (size_t i) const { const std::lock_guard<std::mutex> sl (logLock); return log[i]; }
    void clear() { const std::lock_guard<std::mutex> sl (logLock); log.clear(); }

    // The hand-overs that pass the filter, in the order of their due times (equal times in the
    // order handed over, as the output delivers them).
    template <typename Filter>
    std::vector<HandedOver> inDueOrder (Filter&& keep) const
    {
        std::vector<HandedOver> kept;
        for (auto& h : entries())
            if (keep (h.message))
                kept.push_back (h);
        std::stable_sort (kept.begin(), kept.end(), [] (auto& a, auto& b) { return a.dueMs < b.dueMs; });
        return kept;
    }

    static constexpr int nrpnBytes = 12;  // an NRPN as four three-byte controllers, handed over at once

    bool realClock = false;
    double clockMs = 1000.0;

private:
    mutable std::mutex logLock;
    std::vector<HandedOver> log;
    std::atomic<std::thread::id> threadToHold {};
    juce::WaitableEvent held, resumed;
};
