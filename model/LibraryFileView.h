#pragma once

#include "model/AppDataFiles.h"
#include "model/FileStamp.h"
#include <optional>

/** The default library file as one instance last looked at it: there or not, readable, whole or
    damaged, and whether another instance wrote in place of a damaged or missing file since this
    one last read or wrote the file whole. Such a writer did not see what the file lacked, and
    tells so by moving the lock file's modification time on (ExclusiveFileLock); a file it wrote
    may lack programs that nobody deleted. */
class LibraryFileView
{
public:
    // A stat of the file; only when its stamp changed, or it could not be read at the last look,
    // is it read and the lock file looked at. Returns what was read then.
    std::optional<FileContent> look (const juce::File& file, const juce::File& lockFile);
    // What was read of the file, with its stamp taken before it was read and the lock file's
    // taken while the lock was held, or after the read.
    void noteRead (const FileStamp& stamp, const FileContent& content, const FileStamp& lockStamp);
    // This instance took in what the file holds (read with the lock file's stamp given) ...
    void noteInStep (const FileStamp& lockStamp);
    // ... or what the last look read of it ...
    void noteTakenIn() { noteInStep (lockStampBeforeLook); }
    // ... or wrote it whole.
    void noteWritten (const FileStamp& stamp, const FileStamp& lockStamp);

    FileContent::State getState() const noexcept { return state; }
    bool isDamaged() const noexcept { return damaged; }
    bool mayLackRecords() const noexcept { return writtenBlind; }

private:
    FileStamp stamp, lockStampInStep, lockStampBeforeLook;
    FileContent::State state = FileContent::State::missing;
    bool damaged = false;
    bool writtenBlind = false;   // the lock file's time moved since this instance was in step
};
