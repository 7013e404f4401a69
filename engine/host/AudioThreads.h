#pragma once

// Which threads play the host's audio.
//
// Hosts play blocks on pools of worker threads (Ardour, Reaper's anticipative processing,
// Bitwig) and call automation on whichever worker is free, so an audio thread is every thread
// that has played a block of this plug-in or set a host value in it, in any instance, whatever
// it does now. The message thread never is one, even when a host plays a block on it (some do
// while rendering or loading): what it does keeps its own ways, waiting for locks and sending
// at once. The plug-in's own threads (the output's, the bank send's, the MIDI input's, the
// store's) never play a block nor set a host value, so they never become audio threads.
//
// A thread's answer is kept with the thread and read without a lock or a system call; the
// message thread is told by JUCE's test once, at the thread's first block or host call.
namespace AudioThreads
{
// The host calls in to play a block or to set a value of its own (automation); both call it
// first. Every host thread but the message thread is an audio thread from its first call: a
// worker of the host's pool may set a value before it plays its first block, and that value
// keeps its place among the notes the other workers play.
void noteHostCall() noexcept;
bool isAudioThread() noexcept;
// The message thread, which may wait for the engine's lock as the panel's own edits do.
bool isMessageThread() noexcept;
}
