/*
 * Runs work on a fresh thread and reports each system call it makes, using a seccomp filter that
 * hands every call to a second thread. The worker does its warm-up, installs the filter, publishes
 * the listener descriptor and brackets the counted work with two marked getpid calls. The
 * supervising thread takes the calls one at a time, counts those between the marks and tells the
 * kernel to carry each one out. Both threads write to the same report but to different members,
 * and the caller reads it once both are joined. A report turns into text only on request, when
 * addresses are looked up among the loaded libraries.
 */
#include "tests/realtime/SystemCallCounter.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <memory>
#include <poll.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace
{
// The marks around the counted work: getpid, which takes no arguments, with one that no other
// caller passes.
constexpr long beginMark = 0x7ab10001, endMark = 0x7ab10002;
constexpr size_t callsKept = 16;

// Goes through the raw syscall function because the C library's getpid takes no argument; the
// kernel ignores the extra one but still shows it to the filter's listener.
void mark (long which) { syscall (SYS_getpid, which); }

// An unlisted number gives "?", so describe() prints the number beside each name and such a call
// can still be told apart.
const char* nameOf (long number)
{
    switch (number)
    {
        case SYS_futex:           return "futex";
        case SYS_sched_yield:     return "sched_yield";
        case SYS_read:            return "read";
        case SYS_write:           return "write";
        case SYS_mmap:            return "mmap";
        case SYS_munmap:          return "munmap";
        case SYS_mprotect:        return "mprotect";
        case SYS_madvise:         return "madvise";
        case SYS_brk:             return "brk";
        case SYS_nanosleep:       return "nanosleep";
        case SYS_clock_nanosleep: return "clock_nanosleep";
        case SYS_clock_gettime:   return "clock_gettime";
        case SYS_poll:            return "poll";
        case SYS_ppoll:           return "ppoll";
        case SYS_ioctl:           return "ioctl";
        case SYS_getpid:          return "getpid";
        case SYS_gettid:          return "gettid";
        default:                  return "?";
    }
}

// The function (and library) holding an address, as far as the dynamic symbols tell.
std::string codeAt (std::uintptr_t address)
{
    Dl_info info {};
    if (dladdr (reinterpret_cast<void*> (address), &info) == 0)
        return "unknown code";
    std::ostringstream offset;
    // The offset is taken from where the library is loaded, so it stays the same from run to run:
    // an address of 0x7f0000001a2b in a library loaded at 0x7f0000000000 gives +0x1a2b.
    offset << "+0x" << std::hex << (address - reinterpret_cast<std::uintptr_t> (info.dli_fbase));
    std::string where = (info.dli_fname != nullptr ? info.dli_fname : "?") + offset.str();
    if (info.dli_sname != nullptr)
    {
        int status = 0;
        // The demangler allocates its result with malloc, hence free as the deleter. It fails on
        // plain C names, and then the symbol is used as it stands.
        std::unique_ptr<char, decltype (&std::free)> readable (abi::__cxa_demangle (info.dli_sname, nullptr, nullptr, &status), &std::free);
        where = (status == 0 ? readable.get() : info.dli_sname) + std::string (" in ") + where;
    }
    return where;
}

// The filter of the counted thread: every system call goes to the listener.
int installFilter (std::string& failure)
{
    // The kernel refuses a filter from an unprivileged thread unless this is set first. It cannot
    // be unset, which is one reason the work gets a thread of its own.
    if (prctl (PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
    {
        failure = std::string ("PR_SET_NO_NEW_PRIVS: ") + std::strerror (errno);
        return -1;
    }
    // A single instruction that returns the same verdict without looking at the call, so the marks
    // and the thread's own exit are reported too.
    sock_filter notifyEverything[] = { BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF) };
    sock_fprog program { 1, notifyEverything };
    const auto listener = (int) syscall (SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program);
    if (listener < 0)
        failure = std::string ("seccomp: ") + std::strerror (errno);
    return listener;
}

// The supervising side: takes each call of the counted thread, counts it between the marks and
// lets it continue, until the thread has ended.
class Supervisor
{
public:
    explicit Supervisor (SystemCallCounter::Report& r) : report (r)
    {
        seccomp_notif_sizes sizes {};
        syscall (SYS_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes);
        // The kernel's structures may be larger than the ones compiled in, so the larger size
        // wins. If the query fails, sizes stays zero and the compiled size is used.
        request.resize (std::max<size_t> (sizes.seccomp_notif, sizeof (seccomp_notif)));
        response.resize (std::max<size_t> (sizes.seccomp_notif_resp, sizeof (seccomp_notif_resp)));
        report.first.reserve (callsKept);
    }

    void serve (int listener, const std::atomic<bool>& threadEnded)
    {
        pollfd waiting { listener, POLLIN, 0 };
        while (! threadEnded)
        {
            waiting.revents = 0;
            // The 20 ms limit makes the loop look at threadEnded again even when the thread makes
            // no calls.
            if (poll (&waiting, 1, 20) > 0 && (waiting.revents & POLLIN) != 0)
                answerOne (listener);
            else if ((waiting.revents & POLLHUP) != 0)
                return;
        }
    }

    bool sawBoth() const { return state == State::after; }

private:
    enum class State { before, counting, after };

    void answerOne (int listener)
    {
        // The kernel rejects a receive buffer that is not zeroed, so it is cleared before each
        // call.
        std::fill (request.begin(), request.end(), 0);
        auto& call = *reinterpret_cast<seccomp_notif*> (request.data());
        if (ioctl (listener, SECCOMP_IOCTL_NOTIF_RECV, &call) != 0)
            return;
        note (call.data.nr, (long) call.data.args[0], (std::uintptr_t) call.data.instruction_pointer);

        std::fill (response.begin(), response.end(), 0);
        auto& answer = *reinterpret_cast<seccomp_notif_resp*> (response.data());
        answer.id = call.id;
        // Continue is accepted only with a zero error and return value, which the fill above
        // provides. The id ties the answer to the waiting call.
        answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        ioctl (listener, SECCOMP_IOCTL_NOTIF_SEND, &answer);
    }

    void note (long number, long firstArgument, std::uintptr_t address)
    {
        // A getpid without a mark's argument falls through and counts as work. For three getppid
        // calls, the begin mark starts counting, calls reaches 3, and the end mark stops it before
        // the thread's exit calls arrive.
        if (number == SYS_getpid && (firstArgument == beginMark || firstArgument == endMark))
        {
            // A mark seen again (a call restarted after a signal) is no call of the work.
            if (state == State::before && firstArgument == beginMark)
                state = State::counting;
            else if (state == State::counting && firstArgument == endMark)
                state = State::after;
        }
        else if (state == State::counting)
        {
            ++report.calls;
            ++report.byNumber[number];
            if (report.first.size() < callsKept)
                report.first.push_back ({ number, address });
        }
    }

    SystemCallCounter::Report& report;
    std::vector<char> request, response;  // sized as this kernel's structures are
    State state = State::before;
};
}

SystemCallCounter::Report SystemCallCounter::run (const std::function<void()>& warmUp, const std::function<void()>& counted)
{
    Report report;
    std::atomic<int> listener { -1 };
    std::atomic<bool> threadEnded { false }, setUpFailed { false };

    std::thread worker ([&]
    {
        warmUp();
        const auto fd = installFilter (report.failure);
        if (fd < 0)
        {
            setUpFailed = true;
            return;
        }
        // The descriptor must be published before the mark: that call blocks until the supervisor,
        // which is waiting for this value, receives it.
        listener = fd;
        // Each call from here on waits until the supervisor has taken it.
        mark (beginMark);
        counted();
        mark (endMark);
    });

    Supervisor supervisor (report);
    std::thread supervising ([&]
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        while (listener < 0 && ! setUpFailed && ! threadEnded && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        if (listener >= 0)
            supervisor.serve (listener, threadEnded);
    });

    // The order matters: the worker still makes calls while it exits, so the supervisor has to
    // serve until the join returns. The listener is closed last, when nobody polls it any more.
    worker.join();
    threadEnded = true;
    supervising.join();
    if (listener >= 0)
        close (listener);

    report.filtered = supervisor.sawBoth();
    // A reason already given by installFilter is kept.
    if (! report.filtered && report.failure.empty())
        report.failure = "the filter did not see the marks around the counted work";
    return report;
}

std::string SystemCallCounter::Report::describe() const
{
    std::ostringstream text;
    text << calls << " system call(s) on the counted thread:";
    for (const auto& [number, count] : byNumber)
        text << " " << count << " " << nameOf (number) << " (" << number << ")";
    text << "; the first:";
    for (const auto& call : first)
        text << "\n  " << nameOf (call.number) << " (" << call.number << ") from " << codeAt (call.address);
    // With 20 calls, 16 are listed and the dots stand for the other 4.
    if ((size_t) calls > first.size())
        text << "\n  ...";
    return text.str();
}
