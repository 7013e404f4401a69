#include "model/ExclusiveFileLock.h"

#if JUCE_WINDOWS
 #include <fcntl.h>
 #include <io.h>
 #include <share.h>
 #include <sys/stat.h>
#else
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/file.h>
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
    busy = error == EACCES && file.existsAsFile();
    return error == 0 ? handle : -1;
}

void releaseHandle (int handle) { _close (handle); }
#else
int openExclusively (const juce::File& file, bool& busy)
{
    busy = false;
    const int handle = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (handle < 0)
        return -1;
    if (::flock (handle, LOCK_EX | LOCK_NB) == 0)
        return handle;
    busy = errno == EWOULDBLOCK || errno == EINTR;
    ::close (handle);
    return -1;
}

void releaseHandle (int handle)
{
    ::flock (handle, LOCK_UN);
    ::close (handle);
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
        const auto attempt = tryToEnter();
        busy = attempt == Attempt::busy;
        if (! busy || juce::Time::getMillisecondCounterHiRes() >= end)
            return attempt == Attempt::held;
        juce::Thread::sleep (retryIntervalMs);
    }
}

void ExclusiveFileLock::exit()
{
    if (handle >= 0)
        releaseHandle (handle);
    handle = -1;
}

ExclusiveFileLock::Attempt ExclusiveFileLock::tryToEnter()
{
    if (handle >= 0)
        return Attempt::held;
    if (! file.getParentDirectory().createDirectory())
        return Attempt::failed;
    bool busy = false;
    handle = openExclusively (file, busy);
    return handle >= 0 ? Attempt::held : busy ? Attempt::busy : Attempt::failed;
}
