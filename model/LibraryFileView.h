#pragma once

#include "model/AppDataFiles.h"
#include "model/FileStamp.h"

/** The default library file as one instance last looked at it: there or not, readable, whole or
    damaged, and whether another instance wrote in place of a damaged or missing file since this
    one last read or wrote the file whole. Such a writer did not see what the file lacked, and
    tells so by moving the lock file's modification time on (ExclusiveFileLock); a file it wrote
    may lack programs that nobody deleted. */
class LibraryFileView
{
public:
    // A stat of the file; only when its stamp changed is it read and the lock file looked at.
    void look (const juce::File& file, const juce::File& lockFile);
    // What was read of the file, with the stamps taken before it was read.
    void noteRead (const FileStamp& stamp, const FileContent& content, const FileStamp& lockStamp);
    // This instance took in what the file holds (read with the lock file's stamp given) ...
    void noteInStep (const FileStamp& lockStamp);
    // ... or wrote it whole.
    void noteWritten (const FileStamp& stamp, const FileStamp& lockStamp);

    FileContent::State getState() const noexcept { return state; }
    bool isDamaged() const noexcept { return damaged; }
    bool mayLackRecords() const noexcept { return writtenBlind; }

private:
    FileStamp stamp, lockStampInStep;
    FileContent::State state = FileContent::State::missing;
    bool damaged = false;
    bool writtenBlind = false;   // the lock file's time moved since this instance was in step
};
