#include "core/utils/process_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace talvio {

void configureAllocator() {
#if defined(__GLIBC__)
  // The UI thread's and one more: the app's threads mostly wait on I/O.
  mallopt(M_ARENA_MAX, 2);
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
