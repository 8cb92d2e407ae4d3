#pragma once

#include <dlfcn.h>

namespace talvio {

// Looks `name` up in a library opened with dlopen and puts it in `slot`, as
// the slot's function type; false (and a null slot) when the library lacks it.
template <typename Function>
bool findSymbol(void* library, const char* name, Function& slot) {
  slot = reinterpret_cast<Function>(::dlsym(library, name));
  return slot != nullptr;
}

}  // namespace talvio
