#pragma once

#include <juce_core/juce_core.h>
#include <sys/inotify.h>
#include <unistd.h>

/** The files of one folder that anyone opened, as the kernel reports them (inotify): a reader in
    this process or in another, whatever calls it makes. Linux only, as the tests are. */
class FileOpenWatch
{
public:
    explicit FileOpenWatch (const juce::File& folder)
        : handle (inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
    {
        if (handle >= 0)
            watching = inotify_add_watch (handle, folder.getFullPathName().toRawUTF8(), IN_OPEN) >= 0;
    }

    ~FileOpenWatch()
    {
        if (handle >= 0)
            ::close (handle);
    }

    bool isWatching() const { return watching; }

    // The names of the files opened since the last call, once per opening, in order.
    juce::StringArray takeOpened()
    {
        juce::StringArray names;
        alignas (inotify_event) char buffer[8192];
        for (;;)
        {
            const auto length = ::read (handle, buffer, sizeof (buffer));
            if (length <= 0)
                return names;
            for (ssize_t at = 0; at < length;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (buffer + at);
                if (event->len > 0 && (event->mask & IN_ISDIR) == 0)
                    names.add (juce::String::fromUTF8 (event->name));
                at += (ssize_t) (sizeof (inotify_event) + event->len);
            }
        }
    }

private:
    const int handle;
    bool watching = false;

    FileOpenWatch (const FileOpenWatch&) = delete;
    FileOpenWatch& operator= (const FileOpenWatch&) = delete;
};
