#pragma once

#include <juce_core/juce_core.h>

// A lock that one holder at a time has: the holder keeps a lock file open in a way that excludes
// every other opening of it, in other processes and in this one alike. Two plug-in modules
// loaded by one host each have their own copy of this code and their own statics, so only a lock
// the operating system keeps per open file (flock on POSIX, an exclusive open on Windows) keeps
// their instances apart, where process-wide locks (fcntl, a mutex) do not.
//
// The lock file stays beside what it guards and holds nothing. Not for use by two threads at once.
class ExclusiveFileLock
{
public:
    explicit ExclusiveFileLock (juce::File lockFile);
    ~ExclusiveFileLock();

    // Tries until the lock is held or timeoutMs have passed. False at once when the lock file
    // cannot be opened at all (its folder cannot be made or written).
    bool enter (int timeoutMs);
    void exit();
    bool isHeld() const { return handle >= 0; }
    // While held: moves the lock file's modification time past the one it has (to now, when that
    // is later), so that its stamp (readFileStamp) differs from every stamp read of it before.
    // The lock file holds nothing; its time is a sign to every other holder. False when it could
    // not be set.
    bool advanceModificationTime();
    // The last enter failed because another holder had the lock (not because it cannot be had).
    bool wasBusy() const { return busy; }

private:
    enum class Attempt { held, busy, failed };
    Attempt tryToEnter();

    const juce::File file;
    int handle = -1;
    bool busy = false;

    JUCE_DECLARE_NON_COPYABLE (ExclusiveFileLock)
};

// Holds the lock for a scope when it can be had within the time given; check isHeld().
class ScopedExclusiveFileLock
{
public:
    ScopedExclusiveFileLock (ExclusiveFileLock& l, int timeoutMs) : lock (l) { lock.enter (timeoutMs); }
    ~ScopedExclusiveFileLock() { lock.exit(); }
    bool isHeld() const { return lock.isHeld(); }

private:
    ExclusiveFileLock& lock;

    JUCE_DECLARE_NON_COPYABLE (ScopedExclusiveFileLock)
};
