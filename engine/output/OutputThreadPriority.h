#pragma once

// Raises the calling thread, the MIDI output's, to a real-time priority below any host's audio
// thread where the system allows it, so that a busy machine does not make messages late: the
// thread sleeps until each is due and must wake on time. Where it is not allowed (no real-time
// rights), the thread keeps the priority it has. The platform difference stays in the .cpp.
void raiseOutputThreadPriority();
