#include "model/LibraryFileView.h"
#include "model/ProgramLibrary.h"

void LibraryFileView::look (const juce::File& file, const juce::File& lockFile)
{
    const auto now = readFileStamp (file);
    if (now == stamp)
        return;
    const auto lockStamp = readFileStamp (lockFile);
    noteRead (now, readFileContent (file), lockStamp);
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
