/*
 * Reads a file's stamp from its metadata and compares stamps field by field. Whatever is not a
 * regular file keeps the default stamp, so two missing files compare equal. On Windows
 * statusChanged holds the creation time, while device and inode stay 0 and play no part in the
 * comparison.
 */
#include "model/FileStamp.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

bool FileStamp::operator== (const FileStamp& other) const noexcept
{
    return isFile == other.isFile && size == other.size && modified == other.modified
        && statusChanged == other.statusChanged && device == other.device && inode == other.inode;
}

#if JUCE_WINDOWS
// JUCE reads Windows' file times to the millisecond, without opening the file.
FileStamp readFileStamp (const juce::File& file)
{
    FileStamp stamp;
    if (! file.existsAsFile())
        return stamp;
    stamp.isFile = true;
    stamp.size = file.getSize();
    stamp.modified = file.getLastModificationTime().toMilliseconds();
    stamp.statusChanged = file.getCreationTime().toMilliseconds();
    return stamp;
}
#else
namespace
{
juce::int64 nanoseconds (const timespec& t) { return (juce::int64) t.tv_sec * 1000000000 + t.tv_nsec; }
}

FileStamp readFileStamp (const juce::File& file)
{
    FileStamp stamp;
    struct stat info {};
    // One stat call supplies every field, so they all describe the same file even if it is
    // replaced meanwhile.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return stamp;
    stamp.isFile = true;
    stamp.size = (juce::int64) info.st_size;
    stamp.modified = nanoseconds (info.st_mtim);
    stamp.statusChanged = nanoseconds (info.st_ctim);
    stamp.device = (juce::uint64) info.st_dev;
    stamp.inode = (juce::uint64) info.st_ino;
    return stamp;
}
#endif
