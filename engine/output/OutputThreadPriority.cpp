#include "engine/output/OutputThreadPriority.h"

#if defined (__linux__)
 #include <pthread.h>
 #include <sched.h>

void raiseOutputThreadPriority()
{
    sched_param param {};
    param.sched_priority = sched_get_priority_min (SCHED_FIFO) + 1;
    pthread_setschedparam (pthread_self(), SCHED_FIFO, &param);  // refused without the rights: kept as it is
}
#elif defined (_WIN32)
 #define WIN32_LEAN_AND_MEAN
 #define NOMINMAX
 #include <windows.h>

// The highest of the normal class: hosts run their audio threads above it (time critical or the
// multimedia class scheduler).
void raiseOutputThreadPriority()
{
    SetThreadPriority (GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
}
#else
void raiseOutputThreadPriority() {}
#endif
