#include "core/memoria_heap.h"

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace MemoriaHeap {

void trattieni()
{
#if defined(__GLIBC__)
    static std::once_flag una;
    std::call_once(una, [] {
        // Above the largest reply of a 10,000-invoice year (about 28 MB) and
        // QPdfWriter's 16 MB page buffers; the free top kept is twice that.
        mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
        // One heap for every thread: what the network thread decodes and the UI
        // thread frees is free in one place for the next load, instead of
        // lying idle in a pool of each thread's.
        mallopt(M_ARENA_MAX, 1);
    });
#endif
}

void restituisci()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace MemoriaHeap
