#include "engine/OutputThreadPriority.h"

#if defined (__linux__)
 #include <pthread.h>
 #include <sched.h>

void raiseOutputThreadPriority()
{
    sched_param param {};
    param.sched_priority = sched_get_priority_min (SCHED_FIFO) + 1;
    pthread_setschedparam (pthread_self(), SCHED_FIFO, &param);  // refused without the rights: kept as it is
}
#else
// Elsewhere the thread's launch priority (high) stands.
void raiseOutputThreadPriority() {}
#endif
