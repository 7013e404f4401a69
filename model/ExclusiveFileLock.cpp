/*
 * Takes and gives up a lock by opening a file and keeping its handle, where -1 means not held.
 * enter repeats tryToEnter while another holder has the file, and stops at once when the lock is
 * held or the open fails for another reason. Each platform supplies the same three functions for
 * opening, releasing and moving the file's time, so the class itself has no platform code.
 */
#include "model/ExclusiveFileLock.h"

#if JUCE_WINDOWS
 #include <fcntl.h>
 #include <io.h>
 #include <share.h>
 #include <sys/stat.h>
 #include <sys/utime.h>
 #include <time.h>
#else
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/file.h>
 #include <sys/stat.h>
 #include <time.h>
 #include <unistd.h>
#endif

namespace
{
constexpr int retryIntervalMs = 5;

#if JUCE_WINDOWS
// An open that shares nothing: a second one fails with EACCES while the first is open.
int openExclusively (const juce::File& file, bool& busy)
{
    int handle = -1;
    const auto error = _wsopen_s (&handle, file.getFullPathName().toWideCharPointer(),
                                  _O_RDWR | _O_CREAT | _O_BINARY | _O_NOINHERIT, _SH_DENYRW, _S_IREAD | _S_IWRITE);
    // EACCES alone does not prove another holder, as a folder at this path gives it too; hence the
    // check for a file.
    busy = error == EACCES && file.existsAsFile();
    return error == 0 ? handle : -1;
}

void releaseHandle (int handle) { _close (handle); }

// Whole seconds: a later time one second on at least.
bool advanceTime (int handle)
{
    struct _stat64 info {};
    if (_fstat64 (handle, &info) != 0)
        return false;
    __utimbuf64 times { info.st_atime, std::max (_time64 (nullptr), info.st_mtime + 1) };
    return _futime64 (handle, &times) == 0;
}
#else
int openExclusively (const juce::File& file, bool& busy)
{
    busy = false;
    // O_CLOEXEC keeps programs started by this process from inheriting the descriptor, and with it
    // the lock.
    const int handle = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (handle < 0)
        return -1;
    if (::flock (handle, LOCK_EX | LOCK_NB) == 0)
        return handle;
    // errno is read before close, which may overwrite it. An interrupted call counts as busy, so
    // enter tries again.
    busy = errno == EWOULDBLOCK || errno == EINTR;
    ::close (handle);
    return -1;
}

void releaseHandle (int handle)
{
    ::flock (handle, LOCK_UN);
    ::close (handle);
}

juce::int64 modifiedNs (const struct stat& info) { return (juce::int64) info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec; }

// A file system keeps times in steps of its own, up to two seconds (FAT): a later time within
// the same step leaves the time as it was, so the step grows until it changes.
bool advanceTime (int handle)
{
    struct stat before {};
    if (::fstat (handle, &before) != 0)
        return false;
    timespec now {};
    ::clock_gettime (CLOCK_REALTIME, &now);
    for (const juce::int64 stepNs : { 1000000LL, 1000000000LL, 2000000000LL })
    {
        // Take a file system that rounds down to two seconds, a file time of 10 s and a clock at
        // 10.5 s: the first two steps ask for 10.5 and 11, both stored as 10; the third asks for
        // 12, which changes the time.
        const auto next = std::max ((juce::int64) now.tv_sec * 1000000000 + now.tv_nsec, modifiedNs (before) + stepNs);
        const timespec times[2] = { { 0, UTIME_OMIT }, { (time_t) (next / 1000000000), (long) (next % 1000000000) } };
        struct stat after {};
        if (::futimens (handle, times) == 0 && ::fstat (handle, &after) == 0
            && modifiedNs (after) != modifiedNs (before))
            return true;
    }
    return false;
}
#endif
}

ExclusiveFileLock::ExclusiveFileLock (juce::File lockFile) : file (std::move (lockFile)) {}

ExclusiveFileLock::~ExclusiveFileLock()
{
    exit();
}

bool ExclusiveFileLock::enter (int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    for (;;)
    {
        // Tried before the clock is checked, so a timeout of 0 still makes one attempt.
        const auto attempt = tryToEnter();
        busy = attempt == Attempt::busy;
        if (! busy || juce::Time::getMillisecondCounterHiRes() >= end)
            return attempt == Attempt::held;
        juce::Thread::sleep (retryIntervalMs);
    }
}

bool ExclusiveFileLock::advanceModificationTime()
{
    return handle >= 0 && advanceTime (handle);
}

void ExclusiveFileLock::exit()
{
    if (handle >= 0)
        releaseHandle (handle);
    // Makes a second exit, such as the destructor's, do nothing.
    handle = -1;
}

ExclusiveFileLock::Attempt ExclusiveFileLock::tryToEnter()
{
    // Entering twice is not counted: one exit releases the lock.
    if (handle >= 0)
        return Attempt::held;
    if (! file.getParentDirectory().createDirectory())
        return Attempt::failed;
    bool busy = false;
    handle = openExclusively (file, busy);
    return handle >= 0 ? Attempt::held : busy ? Attempt::busy : Attempt::failed;
}
