/*
 * Writes a block to a file and reports success only if the open, every write, the flush to disk
 * and the close all succeeded. Each platform supplies the same four small helpers, and the shared
 * code below builds on them. Opening empties an existing file, so a failure can leave it cut
 * short.
 */
#include "model/CheckedFileWrite.h"

#if JUCE_WINDOWS
 #include <fcntl.h>
 #include <io.h>
 #include <share.h>
 #include <sys/stat.h>
#else
 #include <cerrno>
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace
{
// Each call writes at most this much, within what every system's write takes at once.
constexpr size_t maxChunk = 1 << 20;

#if JUCE_WINDOWS
int openForWriting (const juce::File& file)
{
    int handle = -1;
    // Binary mode matters: text mode would expand line feeds and change the bytes.
    _wsopen_s (&handle, file.getFullPathName().toWideCharPointer(),
               _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, _S_IREAD | _S_IWRITE);
    return handle;
}

// Bytes written, or -1.
long writeSome (int handle, const char* data, size_t size) { return _write (handle, data, (unsigned int) size); }
bool flushToDisk (int handle) { return _commit (handle) == 0; }
bool closeHandle (int handle) { return _close (handle) == 0; }
#else
int openForWriting (const juce::File& file)
{
    return ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

// Bytes written, or -1; a signal that interrupts the call before it wrote anything is no failure.
long writeSome (int handle, const char* data, size_t size)
{
    for (;;)
    {
        const auto written = ::write (handle, data, size);
        if (written >= 0 || errno != EINTR)
            return (long) written;
    }
}

bool flushToDisk (int handle) { return ::fsync (handle) == 0; }
bool closeHandle (int handle) { return ::close (handle) == 0; }
#endif

bool writeAll (int handle, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = writeSome (handle, data, std::min (size, maxChunk));
        // Zero counts as failure too, or the loop might never end. Partial writes are normal:
        // 2500000 bytes take at least three calls, of 1048576, 1048576 and 402848.
        if (written <= 0)
            return false;
        data += written;
        size -= (size_t) written;
    }
    return true;
}
}

bool writeFileChecked (const juce::File& file, const void* data, size_t size)
{
    const int handle = openForWriting (file);
    if (handle < 0)
        return false;
    const bool written = writeAll (handle, static_cast<const char*> (data), size) && flushToDisk (handle);
    // closeHandle stands first so that it runs even after a failed write; the other order would
    // leak the handle.
    return closeHandle (handle) && written;
}
