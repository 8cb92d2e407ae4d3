#include "core/utils/process_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace talvio {

void limitMemoryArenas() {
#if defined(__GLIBC__)
  // The UI thread's and one more: the app's threads mostly wait on I/O.
  mallopt(M_ARENA_MAX, 2);
#endif
}

void returnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace talvio
