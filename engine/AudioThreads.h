#pragma once

// Which threads play the host's audio.
//
// Hosts play blocks on pools of worker threads (Ardour, Reaper's anticipative processing,
// Bitwig) and call automation on whichever worker is free, so an audio thread is every thread
// that has played a block of this plug-in, in any instance, whatever block it plays now. The
// message thread never is one, even when a host plays a block on it (some do while rendering
// or loading): what it does keeps its own ways, waiting for locks and sending at once. The
// plug-in's own threads (the output's, the bank send's, the MIDI input's, the store's) never
// play a block, so they never become audio threads.
//
// A thread's answer is kept with the thread and read without a lock or a system call.
namespace AudioThreads
{
// The calling thread plays a block; processBlock calls it first.
void notePlaying() noexcept;
bool isAudioThread() noexcept;
// The message thread, which may wait for the engine's lock as the panel's own edits do. A host
// thread that is neither (a worker before its first block, whose automation comes first) may be
// an audio thread: it waits for nothing.
bool isMessageThread() noexcept;
}
