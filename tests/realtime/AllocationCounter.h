#pragma once

#include <atomic>

/** Counts, for the threads that ask for it, every heap call of this program: malloc, calloc,
    realloc, aligned allocations and free (operator new and delete reach them too), and every
    write() system call, by which JUCE's message queue wakes the message thread on Linux. The
    C allocation functions are replaced for the whole program, which is why these tests have a
    program of their own. Sanitizer builds keep their own allocator and count through its hooks
    instead; they see no write() calls. */
namespace AllocationCounter
{
// The room JUCE 7.0.5's VST2 and VST3 clients reserve for a block's MIDI (ensureSize (2048) in
// both): what the plug-in finds in the host's buffer, and may fill without growing it.
constexpr int wrapperMidiBytes = 2048;

extern std::atomic<int> heapCalls;
extern std::atomic<int> writeCalls;

// Counting on or off for the calling thread.
void countThisThread (bool shouldCount) noexcept;
void reset() noexcept;

// Plays audio blocks 0 .. warmUp + counted - 1 on the calling thread, counting the blocks after
// the warm-up only.
template <typename RunBlock>
void countBlocksAfterWarmUp (int warmUp, int counted, RunBlock&& runBlock)
{
    for (int b = 0; b < warmUp; ++b)
        runBlock (b);
    countThisThread (true);
    for (int b = warmUp; b < warmUp + counted; ++b)
        runBlock (b);
    countThisThread (false);
}
}
