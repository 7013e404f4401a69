/*
 * Runs the test executable a second time through posix_spawn and talks to it over a Unix stream
 * socket pair, each message being a length followed by its bytes. The constructor hands the child
 * its end as descriptor 3; send and receive are the parent's half of the exchange, and serve is
 * the child's loop, which answers each command with one state. An environment variable carries the
 * settings folder and also tells the child that it is one. Replies bear no number, so a state
 * belongs to a command by order alone.
 */
#include "tests/librarian/SecondProcess.h"
#include "model/AppDataFiles.h"
#include <gtest/gtest.h>
#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
constexpr const char* folderVariable = "TAVRIN_LIBRARY_SECOND_FOLDER";
constexpr int childSocket = 3;   // where the second process finds its end

bool writeAll (int handle, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    while (size > 0)
    {
        // A stream socket may take fewer bytes than offered, hence the loop. MSG_NOSIGNAL turns a
        // closed peer into an error return; the default SIGPIPE would kill the test program.
        const auto written = ::send (handle, bytes, size, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= (size_t) written;
    }
    return true;
}

// Waits at most timeoutMs for the first byte (-1: for ever); false at the end of the stream.
bool readAll (int handle, void* data, size_t size, int timeoutMs)
{
    auto* bytes = static_cast<char*> (data);
    while (size > 0)
    {
        pollfd ready { handle, POLLIN, 0 };
        // Each pass starts the wait anew, so timeoutMs limits the silence between pieces, not the
        // time for the whole block.
        const auto polled = ::poll (&ready, 1, timeoutMs);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return false;
        const auto got = ::recv (handle, bytes, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= (size_t) got;
    }
    return true;
}

// Reads and drops what still arrives until the other end closes; false after timeoutMs.
bool closedByPeer (int handle, int timeoutMs)
{
    // A fixed deadline, so neither dropped data nor interrupted calls prolong the wait.
    const auto endMs = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    for (;;)
    {
        const auto remainingMs = (int) (endMs - juce::Time::getMillisecondCounterHiRes());
        pollfd ready { handle, POLLIN, 0 };
        // Once the deadline has passed the remainder is negative, which poll would take as waiting
        // for ever.
        const auto polled = ::poll (&ready, 1, juce::jmax (0, remainingMs));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return false;
        char dropped[256];
        const auto got = ::recv (handle, dropped, sizeof (dropped), 0);
        if (got == 0 || (got < 0 && errno != EINTR))
            return true;
    }
}

bool sendMessage (int handle, const juce::MemoryBlock& message)
{
    // The length goes out in native byte order, which suits two runs of one program on one
    // machine.
    const auto size = (juce::uint32) message.getSize();
    return writeAll (handle, &size, sizeof (size)) && writeAll (handle, message.getData(), message.getSize());
}

std::optional<juce::MemoryBlock> receiveMessage (int handle, int timeoutMs)
{
    juce::uint32 size = 0;
    if (! readAll (handle, &size, sizeof (size), timeoutMs))
        return std::nullopt;
    // A length of 0 gives an empty block, not nullopt, because readAll succeeds at once when
    // nothing is asked for.
    juce::MemoryBlock message (size);
    if (! readAll (handle, message.getData(), size, timeoutMs))
        return std::nullopt;
    return message;
}
}

SecondProcess::SecondProcess()
{
    int ends[2];
    if (::socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    {
        failure = "no socket pair";
        return;
    }
    socket = ends[0];
    if (ends[1] == childSocket)   // a duplicate onto itself would keep its close-on-exec flag
    {
        const auto moved = ::fcntl (ends[1], F_DUPFD_CLOEXEC, childSocket + 1);
        ::close (ends[1]);
        ends[1] = moved;
    }

    std::string program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
    std::string filter = "--gtest_filter=LibraryRandomSecondProcess.*", brief = "--gtest_brief=1";
    char* argv[] = { program.data(), filter.data(), brief.data(), nullptr };

    std::vector<std::string> variables;
    // The variable goes into a copy of the environment, so this process never looks like a second
    // process itself.
    for (auto** v = environ; *v != nullptr; ++v)
        variables.emplace_back (*v);
    variables.push_back (std::string (folderVariable) + "=" + getSettingsFolder().getFullPathName().toStdString());
    std::vector<char*> envp;
    // Pointers are taken only after the last push_back, since growth of the vector could move the
    // strings.
    for (auto& v : variables)
        envp.push_back (v.data());
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, ends[1], childSocket);   // a duplicate survives the exec
    const auto error = posix_spawn (&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    // This process's copy of the child's end is closed too; if kept open, the child's exit would
    // not show as an end of stream.
    posix_spawn_file_actions_destroy (&actions);
    ::close (ends[1]);
    if (error != 0)
    {
        failure = "the second process did not start";
        pid = -1;
    }
}

SecondProcess::~SecondProcess()
{
    end();
}

// Ending the stream to it ends the second process's loop, and its exit closes its end of the
// socket; one that has not ended within the time is a failure, and is killed.
void SecondProcess::end()
{
    // receive may already have ended the process before the destructor gets here, so a second call
    // must do nothing.
    if (socket < 0)
        return;
    ::shutdown (socket, SHUT_WR);
    const bool ended = pid <= 0 || closedByPeer (socket, 20000);
    ::close (socket);
    socket = -1;
    if (pid <= 0)
        return;
    if (! ended)
    {
        ADD_FAILURE() << "the second process did not end within 20 s of its commands ending";
        ::kill (pid, SIGKILL);
    }
    ::waitpid (pid, nullptr, 0);
    pid = -1;
}

bool SecondProcess::send (const PageCommand& command)
{
    if (socket < 0 || ! sendMessage (socket, command.toBytes()))
    {
        failure = "the second process takes no command: it ended";
        return false;
    }
    return true;
}

std::optional<PageState> SecondProcess::receive (int timeoutMs)
{
    const auto reply = socket >= 0 ? receiveMessage (socket, timeoutMs) : std::nullopt;
    if (! reply.has_value())
    {
        failure = "the second process did not answer: it ended, or hangs";
        // Ending it keeps a late answer from being read as the reply to the next command.
        end();
        return std::nullopt;
    }
    return PageState::fromBytes (*reply);
}

juce::File SecondProcess::sharedFolder()
{
    const auto folder = juce::SystemStats::getEnvironmentVariable (folderVariable, {});
    return folder.isEmpty() ? juce::File() : juce::File (folder);
}

bool SecondProcess::serve (LibraryPageDriver& driver)
{
    // Checked before descriptor 3 is touched, which in an ordinary run may be something else.
    if (sharedFolder() == juce::File())
        return false;
    while (const auto message = receiveMessage (childSocket, -1))
        if (! sendMessage (childSocket, driver.run (PageCommand::fromBytes (*message)).toBytes()))
            break;
    return true;
}
