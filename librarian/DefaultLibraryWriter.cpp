#include "librarian/DefaultLibraryWriter.h"

namespace
{
double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

// A copy that also holds for an empty library (MemoryBlock's assignment passes a null source to
// memcpy then).
void copyRecords (juce::MemoryBlock& to, const juce::MemoryBlock& from)
{
    to.replaceAll (from.getData(), from.getSize());
}
}

DefaultLibraryWriter::DefaultLibraryWriter (ProgramLibrary& l, juce::File f, std::function<void (bool)> resultTold)
    : library (l), file (std::move (f)), onResult (std::move (resultTold))
{
}

DefaultLibraryWriter::~DefaultLibraryWriter()
{
    stopTimer();
}

void DefaultLibraryWriter::start()
{
    copyRecords (lastSeen, library.records);
    startTimer (checkIntervalMs);
}

// A run of changes (an import, renames one after another) is written once, after the last.
void DefaultLibraryWriter::timerCallback()
{
    if (! RecordBlock::sameBlocks (library.records, lastSeen))
    {
        copyRecords (lastSeen, library.records);
        nextWriteMs = nowMs() + writeDelayMs;
        return;
    }
    if (nowMs() >= nextWriteMs)
        writeNow();
}

// Also when nothing changed here: a damaged file, or another instance's write over one, may lack
// what this library holds.
void DefaultLibraryWriter::writeNow()
{
    if (! library.defaultFileNeedsWrite (file))
        return;

    // Never waits for another instance's write: a held lock is tried again at the next check.
    const bool saved = library.saveDefault (file, 0);
    copyRecords (lastSeen, library.records);  // what the merge took from the file is no change of this library
    if (! saved && library.defaultFileBusy)
        return;
    if (! saved)
        nextWriteMs = nowMs() + retryDelayMs;
    onResult (saved);
}
