#pragma once

#include <cstdint>

namespace talvio {

class WindowsCom {
 public:
  WindowsCom() = delete;

  // The HRESULT of initialising COM for the calling thread as a single-threaded
  // apartment (CoInitializeEx from ole32.dll, looked up once): 0 when the
  // thread had no apartment, 1 when it had one in the same mode, negative on
  // failure (a multithreaded apartment gives RPC_E_CHANGED_MODE). Every
  // successful call adds a reference that is never released. Without COM
  // (Linux) it answers 1. Throws when ole32.dll cannot be used.
  static std::int32_t addApartmentReference();
};

}  // namespace talvio
