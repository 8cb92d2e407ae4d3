#include "core/utils/process_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace talvio {

void configureAllocator() {
#if defined(__GLIBC__)
  // Past the cap, new threads are handed the arenas in turn, the UI thread's
  // among them. With two, half the threads shared its lock: the store's reads
  // held up the first rows of the chat list by about 5 ms. Four measured the
  // same memory in the benchmarks; one per thread would keep what media players free.
  mallopt(M_ARENA_MAX, 4);
  // Fixed, so that it no longer follows the largest block freed so far.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

void returnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace talvio
