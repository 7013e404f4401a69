#pragma once

#include <juce_core/juce_core.h>

/** Holds a lock on a thread of its own, as the message thread or the MIDI input thread holds the
    engine's locks across slow work, until released or until letGoAfterMs (a minute unless told)
    have passed. Work done meanwhile on another thread that finishes before releaseInTime() says
    true did not wait for the lock: it finished while the lock was still held. The minute only
    bounds a failure (work that waits for the lock fails then instead of hanging): work that does
    not wait may take many seconds under a sanitizer on a busy machine. */
template <typename Lock>
class LockHolder : public juce::Thread
{
public:
    explicit LockHolder (const Lock& l, int letGoAfterMs = 60000) : juce::Thread ("lock holder"), lock (l), holdMs (letGoAfterMs)
    {
        startThread();
        held.wait (5000);
    }

    ~LockHolder() override { releaseInTime(); }

    // Lets go of the lock; false when it had been let go already because the time was up.
    bool releaseInTime()
    {
        release.signal();
        stopThread (15000);
        return ! timedOut;
    }

private:
    void run() override
    {
        const juce::GenericScopedLock<Lock> sl (lock);
        held.signal();
        timedOut = ! release.wait (holdMs);
    }

    const Lock& lock;
    const int holdMs;
    juce::WaitableEvent held, release;
    std::atomic<bool> timedOut { false };
};
