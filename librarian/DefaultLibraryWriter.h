#pragma once

#include "model/ProgramLibrary.h"
#include <juce_events/juce_events.h>

/** Writes the program library to its default file a short time after it last changed, as the
    bank store does for the banks, so that an edit never waits for the librarian to close: a host
    that crashes or is killed keeps it. A failed write is tried again after retryDelayMs, and
    every write's result goes to onResult; a write that finds the file's lock held by another
    instance does not wait for it, and is tried again at the next check. Each check also writes
    when the file is damaged or was written over a damaged file (ProgramLibrary::saveDefault).
    Message thread only. */
class DefaultLibraryWriter : private juce::Timer
{
public:
    static constexpr int checkIntervalMs = 250;
    static constexpr int writeDelayMs = 1000;   // after the last change
    static constexpr int retryDelayMs = 5000;   // after a failed write

    DefaultLibraryWriter (ProgramLibrary& library, juce::File file, std::function<void (bool saved)> onResult);
    ~DefaultLibraryWriter() override;

    // After the library was read from the file.
    void start();
    // The write the timer makes once the library has stayed unchanged for writeDelayMs; tests call
    // it to put a background write at a chosen moment.
    void writeNow();

private:
    void timerCallback() override;

    ProgramLibrary& library;
    const juce::File file;
    const std::function<void (bool)> onResult;
    juce::MemoryBlock lastSeen;   // the records at the last check
    double nextWriteMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE (DefaultLibraryWriter)
};
