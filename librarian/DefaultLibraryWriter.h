#pragma once

#include "model/ProgramLibrary.h"
#include <juce_events/juce_events.h>

/** Writes the program library to its default file a short time after it last changed, as the
    bank store does for the banks, so that an edit never waits for the librarian to close: a host
    that crashes or is killed keeps it. A failed write is tried again after retryDelayMs, and
    after every write and every check with nothing to write onNotice tells the page to show the
    library's notice. A write that finds the file's lock held by another instance does not wait
    for it, and is tried again at the next check; once the lock has been held that way for
    lockTellMs, the notice says so. Each check takes in what another instance wrote, and also
    writes when the file is damaged or gone, or another instance wrote in place of a damaged or
    missing one (ProgramLibrary::defaultFileNeedsWrite); it costs a look at the file's size and
    time when nothing changed. With nothing of its own waiting, the library shows another
    instance's write within followWithinMs. Message thread only. */
class DefaultLibraryWriter : private juce::Timer
{
public:
    static constexpr int checkIntervalMs = 250;
    static constexpr int writeDelayMs = 1000;   // after the last change
    static constexpr int retryDelayMs = 5000;   // after a failed write
    static constexpr int lockTellMs = 3000;     // a hold of the lock shorter than this is no fault
    static constexpr int followWithinMs = 2000; // a check every checkIntervalMs, or writeDelayMs after a change

    DefaultLibraryWriter (ProgramLibrary& library, juce::File file, std::function<void()> onNotice);
    ~DefaultLibraryWriter() override;

    // After the library was read from the file.
    void start();
    // The check the timer makes once the library has stayed unchanged for writeDelayMs, which
    // writes when something is to be written; tests call it to put a background write at a
    // chosen moment.
    void writeNow();

private:
    void timerCallback() override;

    ProgramLibrary& library;
    const juce::File file;
    const std::function<void()> onNotice;
    juce::uint64 lastSeenRevision = 0;   // the records' revision at the last check
    double nextWriteMs = 0.0;
    double busySinceMs = 0.0;            // since when writes have found the lock held; 0 while they do not

    JUCE_DECLARE_NON_COPYABLE (DefaultLibraryWriter)
};
