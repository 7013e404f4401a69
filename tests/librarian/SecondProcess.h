#pragma once

#include "tests/librarian/LibraryPageDriver.h"
#include <optional>
#include <sys/types.h>

/** The test program started again as a second process that holds a library page of its own, as
    a second host does: the two share the library's files and its lock only through the file
    system. This process sends it PageCommands and reads back the PageState after each, over a
    socket pair. The second process acts only on a command, so what it does falls between this
    process's steps, except while it runs its timers. */
class SecondProcess
{
public:
    // Starts the test program with a filter that runs LibraryRandomSecondProcess alone, its
    // library in this process's settings folder.
    SecondProcess();
    ~SecondProcess();

    bool send (const PageCommand& command);
    // The state after the command sent last; nothing when the process ended or did not answer
    // within the time (failure then says which).
    std::optional<PageState> receive (int timeoutMs = 60000);
    std::optional<PageState> run (const PageCommand& command) { return send (command) ? receive() : std::nullopt; }

    juce::String failure;

    // The second process's side: runs the commands that arrive until the first process closes its
    // end. False when this program was not started as a second process.
    static bool serve (LibraryPageDriver& driver);
    // The settings folder the first process gave it, or none.
    static juce::File sharedFolder();

private:
    void end();

    int socket = -1;
    pid_t pid = -1;

    SecondProcess (const SecondProcess&) = delete;
    SecondProcess& operator= (const SecondProcess&) = delete;
};
