#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

/** A process with no file descriptor left, as a host that leaks them becomes: while it lives,
    every open in this process fails (EMFILE), of files that exist and can be read alike. The
    limit on descriptors is lowered to the lowest free one, so every number below it is taken;
    descriptors open already stay usable. The limit holds for the whole process, other threads
    included. Constructed with false, it leaves the limit as it is. */
class ScopedNoFileDescriptors
{
public:
    explicit ScopedNoFileDescriptors (bool leaveNone = true)
    {
        if (! leaveNone)
            return;
        getrlimit (RLIMIT_NOFILE, &previous);
        const auto lowestFree = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);
        if (lowestFree < 0)
            return;
        ::close (lowestFree);
        auto limited = previous;
        limited.rlim_cur = (rlim_t) lowestFree;
        applied = setrlimit (RLIMIT_NOFILE, &limited) == 0;
    }

    ~ScopedNoFileDescriptors()
    {
        if (applied)
            setrlimit (RLIMIT_NOFILE, &previous);
    }

    bool isApplied() const { return applied; }

private:
    rlimit previous {};
    bool applied = false;

    ScopedNoFileDescriptors (const ScopedNoFileDescriptors&) = delete;
    ScopedNoFileDescriptors& operator= (const ScopedNoFileDescriptors&) = delete;
};
