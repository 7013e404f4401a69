#pragma once

#include <csignal>
#include <sys/resource.h>

/** A disk that fills up, without root: while it lives, no file this process writes grows past
    `bytes`. A write that would pass the limit writes what fits and the next one fails (EFBIG), as
    writes on a full disk do (ENOSPC); the signal such a write raises is ignored meanwhile. The
    limit holds for the whole process, other threads included. */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &previous);
        auto limited = previous;
        limited.rlim_cur = bytes;
        applied = bytes <= previous.rlim_max && setrlimit (RLIMIT_FSIZE, &limited) == 0;
    }

    ~ScopedFileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    bool isApplied() const { return applied; }

private:
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
    bool applied = false;

    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;
};
