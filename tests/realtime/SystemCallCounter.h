#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

/** Counts every system call a piece of work makes on the thread that runs it (Linux).

    The work runs on a thread of its own: first once outside any filter (a warm-up, so that what
    the thread sets up on first use is done), then under a seccomp filter installed on that thread
    alone that reports each of its system calls to a supervising thread, which counts the call and
    lets it go on as if nothing had happened. Nothing else in the program is filtered.

    The counting checks itself: the thread marks the start and the end of the counted work with
    system calls of its own, and a report whose marks were not seen is not `filtered`. */
class SystemCallCounter
{
public:
    struct Call
    {
        long number = 0;             // the system call's number on this machine
        std::uintptr_t address = 0;  // where the thread made it
    };

    struct Report
    {
        bool filtered = false;       // the filter was installed and saw both marks
        std::string failure;         // why not, when it was not
        int calls = 0;               // calls made by the counted work
        std::map<long, int> byNumber;  // how many of each
        std::vector<Call> first;     // the first few of them, in order

        // The count, by kind, and the first calls by name and by the code they came from.
        std::string describe() const;
    };

    // Runs warmUp, then counted under the filter, on a new thread; returns once the thread ended.
    static Report run (const std::function<void()>& warmUp, const std::function<void()>& counted);

    // Sanitizer runtimes make system calls of their own on the thread they watch (AddressSanitizer
    // maps fresh memory for its quarantine now and then, ThreadSanitizer for its shadow state), so
    // a count there says nothing about the work itself.
    static constexpr bool countsOnlyTheWork()
    {
       #if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
        return false;
       #else
        return true;
       #endif
    }
};
