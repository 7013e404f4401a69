/*
 * Tallies heap and write() calls into two atomic totals shared by the whole program, but only
 * while the calling thread has its own flag on. In a plain build the C functions are defined here,
 * count first and then forward to glibc; in a sanitizer build its malloc and free hooks do the
 * counting. A measurement resets the totals, turns the flag on around the work, turns it off and
 * then reads them.
 */
#include "tests/realtime/AllocationCounter.h"
#include <cerrno>
#include <cstddef>
#include <sys/types.h>

#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define TAVRIN_SANITIZED_ALLOCATOR 1
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));
#else
 #define TAVRIN_SANITIZED_ALLOCATOR 0
#endif

namespace AllocationCounter
{
std::atomic<int> heapCalls { 0 };
std::atomic<int> writeCalls { 0 };
}

namespace
{
// One flag per thread, off at first, so what other threads allocate meanwhile leaves the totals
// alone.
thread_local bool counting = false;

void countHeapCall() noexcept
{
    if (counting)
        AllocationCounter::heapCalls.fetch_add (1, std::memory_order_relaxed);
}

#if TAVRIN_SANITIZED_ALLOCATOR
void onMalloc (const volatile void*, std::size_t) { countHeapCall(); }
void onFree (const volatile void*) { countHeapCall(); }
#endif
}

void AllocationCounter::countThisThread (bool shouldCount) noexcept
{
   #if TAVRIN_SANITIZED_ALLOCATOR
    // A static local, so the hooks go in once, at the first call, and before the flag is set.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree) != 0;
    (void) installed;
   #endif
    counting = shouldCount;
}

void AllocationCounter::reset() noexcept
{
    // Clears the totals only; a thread that is counting goes on counting.
    heapCalls = 0;
    writeCalls = 0;
}

#if ! TAVRIN_SANITIZED_ALLOCATOR
// glibc's own entry points, which the replacements below forward to.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);
ssize_t __write (int, const void*, std::size_t);

void* malloc (std::size_t size) { countHeapCall(); return __libc_malloc (size); }
void* calloc (std::size_t n, std::size_t size) { countHeapCall(); return __libc_calloc (n, size); }
// One call even when the block moves: realloc from null, realloc to 4096 and free make 3.
void* realloc (void* p, std::size_t size) { countHeapCall(); return __libc_realloc (p, size); }
// Freeing null releases nothing, so it is not counted.
void free (void* p) { if (p != nullptr) countHeapCall(); __libc_free (p); }
void* memalign (std::size_t alignment, std::size_t size) { countHeapCall(); return __libc_memalign (alignment, size); }
void* aligned_alloc (std::size_t alignment, std::size_t size) { countHeapCall(); return __libc_memalign (alignment, size); }

int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    countHeapCall();
    if (auto* p = __libc_memalign (alignment, size))
    {
        *result = p;
        return 0;
    }
    // Failure is told by the return value, and *result stays as it was.
    return ENOMEM;
}

ssize_t write (int fd, const void* data, std::size_t size)
{
    if (counting)
        AllocationCounter::writeCalls.fetch_add (1, std::memory_order_relaxed);
    return __write (fd, data, size);
}
}
#endif
