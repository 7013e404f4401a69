#pragma once

#include <juce_core/juce_core.h>
#include <atomic>

// A re-entrant lock that the audio thread may try without ever making a system call.
//
// The audio thread only ever tries it (a compare-and-swap), and lets go with a plain store. A
// system mutex would have to wake, with a system call, whatever thread came to wait for it
// meanwhile; here nobody waits in the kernel: the other threads that find it taken try again
// after a short pause, so letting go never wakes anyone. Their wait is at most a pause longer
// than the holder's work, and the audio thread holds it only for a short copy.
class EngineLock
{
public:
    using ScopedLockType = juce::GenericScopedLock<EngineLock>;
    using ScopedTryLockType = juce::GenericScopedTryLock<EngineLock>;

    EngineLock() = default;

    // Work that whoever takes the lock does first, and whoever lets go of it does last, with the
    // lock held (the engine takes what waits in its edit state log). Set once, before any thread
    // takes the lock; it must be as safe for the audio thread as the lock itself.
    void setHolderDuty (void (*duty) (void*), void* context) noexcept
    {
        holderDuty = duty;
        dutyContext = context;
    }

    void enter() const noexcept
    {
        for (int attempt = 0; ! tryEnter(); ++attempt)
            pause (attempt);
    }

    bool tryEnter() const noexcept
    {
        const auto self = juce::Thread::getCurrentThreadId();
        if (owner.load (std::memory_order_relaxed) == self)
        {
            ++depth;
            return true;
        }
        juce::Thread::ThreadID none = nullptr;
        if (! owner.compare_exchange_strong (none, self, std::memory_order_acquire, std::memory_order_relaxed))
            return false;
        depth = 1;
        doHolderDuty();
        return true;
    }

    bool isHeldByCurrentThread() const noexcept
    {
        return owner.load (std::memory_order_relaxed) == juce::Thread::getCurrentThreadId();
    }

    void exit() const noexcept
    {
        jassert (owner.load (std::memory_order_relaxed) == juce::Thread::getCurrentThreadId());
        if (depth == 1)
            doHolderDuty();
        if (--depth == 0)
            owner.store (nullptr, std::memory_order_release);
    }

    // A few spins for a holder that is about to let go, then yields, then sleeps of a
    // millisecond for a holder at slow work.
    static void pause (int attempt) noexcept
    {
        if (attempt < 64)
            return;
        if (attempt < 2048)
            juce::Thread::yield();
        else
            juce::Thread::sleep (1);
    }

private:
    void doHolderDuty() const noexcept
    {
        if (holderDuty != nullptr)
            holderDuty (dutyContext);
    }

    void (*holderDuty) (void*) = nullptr;
    void* dutyContext = nullptr;
    mutable std::atomic<juce::Thread::ThreadID> owner { nullptr };
    mutable int depth = 0;  // the owner's only

    JUCE_DECLARE_NON_COPYABLE (EngineLock)
};
