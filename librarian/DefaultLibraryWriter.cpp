#include "librarian/DefaultLibraryWriter.h"

namespace
{
double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }
}

DefaultLibraryWriter::DefaultLibraryWriter (ProgramLibrary& l, juce::File f, std::function<void()> noticeChanged)
    : library (l), file (std::move (f)), onNotice (std::move (noticeChanged))
{
}

DefaultLibraryWriter::~DefaultLibraryWriter()
{
    stopTimer();
}

void DefaultLibraryWriter::start()
{
    lastSeenRevision = library.getRevision();
    startTimer (checkIntervalMs);
}

// A run of changes (an import, renames one after another) is written once, after the last.
void DefaultLibraryWriter::timerCallback()
{
    if (library.getRevision() != lastSeenRevision)
    {
        lastSeenRevision = library.getRevision();
        nextWriteMs = nowMs() + writeDelayMs;
        return;
    }
    if (nowMs() >= nextWriteMs)
        writeNow();
}

// Also when nothing changed here: another instance's write comes in, and a damaged or missing
// file, or another instance's write over a damaged one, may lack what this library holds.
void DefaultLibraryWriter::writeNow()
{
    const bool needsWrite = library.defaultFileNeedsWrite (file);
    lastSeenRevision = library.getRevision();  // what it took from the file is no change of this library
    if (! needsWrite)
    {
        busySinceMs = 0.0;
        nextWriteMs = 0.0;   // no retry is left to wait for: the next check comes at the next tick
        onNotice();
        return;
    }

    // Never waits for another instance's write: a held lock is tried again at the next check.
    const bool saved = library.saveDefault (file, 0);
    lastSeenRevision = library.getRevision();  // what the merge took from the file is no change of this library
    if (! saved && library.defaultFileBusy)
    {
        if (busySinceMs == 0.0)
            busySinceMs = nowMs();
        if (nowMs() - busySinceMs >= lockTellMs)
            onNotice();
        return;
    }
    busySinceMs = 0.0;
    nextWriteMs = saved ? 0.0 : nowMs() + retryDelayMs;
    onNotice();
}
