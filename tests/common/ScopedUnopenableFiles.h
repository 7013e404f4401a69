#pragma once

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <string>

/** Files that exist and cannot be opened, for as long as it lives, in one of two ways:
    - noDescriptorLeft: this process has no file descriptor left, as a host that leaks them has:
      every open fails (EMFILE), in other threads too. The limit on descriptors is lowered to the
      lowest free one, so that every number below it is taken; descriptors open already stay.
    - byPermissions: the calling thread opens files as an ordinary user does (root's power to pass
      over permissions leaves its effective capabilities), so that a file without permissions
      (ScopedFileWithoutPermissions) cannot be opened, as one another program holds without
      sharing it cannot.
    UndefinedBehaviorSanitizer's check of a virtual call opens a pipe the first time it meets a
    type: with no descriptor left it reports faults that are not there, so the sanitizer build
    leaves descriptors (canLeaveNoDescriptor). Linux only, as the tests are. */
class ScopedUnopenableFiles
{
public:
    enum class Way { none, noDescriptorLeft, byPermissions };

   #if defined (__SANITIZE_ADDRESS__)
    static constexpr bool canLeaveNoDescriptor = false;
   #else
    static constexpr bool canLeaveNoDescriptor = true;
   #endif

    explicit ScopedUnopenableFiles (Way w) : way (w)
    {
        if (way == Way::noDescriptorLeft)
            applied = canLeaveNoDescriptor && leaveNoDescriptor();
        else if (way == Way::byPermissions)
            applied = dropPermissionOverride();
    }

    ~ScopedUnopenableFiles()
    {
        if (! applied)
            return;
        if (way == Way::noDescriptorLeft)
            setrlimit (RLIMIT_NOFILE, &previousLimit);
        else
            syscall (SYS_capset, &previousCapabilities.header, previousCapabilities.data);
    }

    bool isApplied() const { return applied; }

private:
    struct Capabilities
    {
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        __user_cap_data_struct data[2] {};
    };

    bool leaveNoDescriptor()
    {
        getrlimit (RLIMIT_NOFILE, &previousLimit);
        const auto lowestFree = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);
        if (lowestFree < 0)
            return false;
        ::close (lowestFree);
        auto limited = previousLimit;
        limited.rlim_cur = (rlim_t) lowestFree;
        return setrlimit (RLIMIT_NOFILE, &limited) == 0;
    }

    bool dropPermissionOverride()
    {
        if (syscall (SYS_capget, &previousCapabilities.header, previousCapabilities.data) != 0)
            return false;
        Capabilities dropped = previousCapabilities;
        dropped.data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        return syscall (SYS_capset, &dropped.header, dropped.data) == 0;
    }

    const Way way;
    rlimit previousLimit {};
    Capabilities previousCapabilities;
    bool applied = false;

    ScopedUnopenableFiles (const ScopedUnopenableFiles&) = delete;
    ScopedUnopenableFiles& operator= (const ScopedUnopenableFiles&) = delete;
};

/** A file without permissions while it lives; its mode comes back after. A thread that opens
    files as an ordinary user (ScopedUnopenableFiles::Way::byPermissions) cannot open it. */
class ScopedFileWithoutPermissions
{
public:
    explicit ScopedFileWithoutPermissions (std::string p) : path (std::move (p))
    {
        struct stat info {};
        applied = ::stat (path.c_str(), &info) == 0 && ::chmod (path.c_str(), 0) == 0;
        mode = info.st_mode & 07777;
    }

    ~ScopedFileWithoutPermissions()
    {
        if (applied)
            ::chmod (path.c_str(), mode);
    }

    bool isApplied() const { return applied; }
    // Whether the file is still the one without permissions: a write that replaced it made another.
    bool stillWithoutPermissions() const
    {
        struct stat info {};
        return ::stat (path.c_str(), &info) == 0 && (info.st_mode & 07777) == 0;
    }

private:
    const std::string path;
    mode_t mode = 0644;
    bool applied = false;

    ScopedFileWithoutPermissions (const ScopedFileWithoutPermissions&) = delete;
    ScopedFileWithoutPermissions& operator= (const ScopedFileWithoutPermissions&) = delete;
};
