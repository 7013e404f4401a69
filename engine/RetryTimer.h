#pragma once

#include <juce_events/juce_events.h>

// Runs a call on the message thread a given time after it was scheduled; scheduling it again
// before then moves it. For work that must not wait where it was asked for (another instance
// holding a file's lock). Scheduling is allowed from any thread; cancel and destroy it on the
// message thread.
class RetryTimer : private juce::Timer
{
public:
    explicit RetryTimer (std::function<void()> callToRetry) : call (std::move (callToRetry)) {}
    ~RetryTimer() override { stopTimer(); }

    void schedule (int delayMs) { startTimer (delayMs); }
    void cancel() { stopTimer(); }

private:
    void timerCallback() override
    {
        stopTimer();
        call();
    }

    const std::function<void()> call;

    JUCE_DECLARE_NON_COPYABLE (RetryTimer)
};
