#pragma once

#include <juce_core/juce_core.h>

// What tells that a file changed, without reading it: its size and modification time in the
// system's finest unit and, on POSIX systems, which file it is (device, inode) and when its
// status last changed, since a file replaced through a temporary one may keep its size and, on
// a coarse clock, its time. A folder in the file's place has the stamp of a missing file.
struct FileStamp
{
    bool isFile = false;
    juce::int64 size = 0;
    juce::int64 modified = 0;
    juce::int64 statusChanged = 0;
    juce::uint64 device = 0, inode = 0;

    bool operator== (const FileStamp& other) const noexcept;
    bool operator!= (const FileStamp& other) const noexcept { return ! operator== (other); }
};

FileStamp readFileStamp (const juce::File& file);

