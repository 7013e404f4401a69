#include "model/LibraryFileView.h"
#include "model/ProgramLibrary.h"

// A file that could not be opened (no descriptor was left, another program held it) may keep its
// stamp once it can be. A look holds no lock: the lock file's time is read on both sides of the
// file, since a write in place of a damaged file moves it before it replaces the file. The time
// after tells whether what was read may have been written so; the time before is the one this
// instance is in step with once it takes in what was read.
std::optional<FileContent> LibraryFileView::look (const juce::File& file, const juce::File& lockFile)
{
    const auto now = readFileStamp (file);
    if (now == stamp && state != FileContent::State::unreadable)
        return std::nullopt;
    lockStampBeforeLook = readFileStamp (lockFile);
    auto content = readFileContent (file);
    noteRead (now, content, readFileStamp (lockFile));
    return content;
}

void LibraryFileView::noteRead (const FileStamp& fileStamp, const FileContent& content, const FileStamp& lockStamp)
{
    stamp = fileStamp;
    state = content.state;
    damaged = state == FileContent::State::read && ! LibraryImage::isWhole (content.data);
    writtenBlind = writtenBlind || lockStamp != lockStampInStep;
}

void LibraryFileView::noteInStep (const FileStamp& lockStamp)
{
    lockStampInStep = lockStamp;
    writtenBlind = false;
}

void LibraryFileView::noteWritten (const FileStamp& fileStamp, const FileStamp& lockStamp)
{
    stamp = fileStamp;
    state = FileContent::State::read;
    damaged = false;
    noteInStep (lockStamp);
}
