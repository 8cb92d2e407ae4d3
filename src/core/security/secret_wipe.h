#pragma once

#include <cstddef>

namespace talvio {

// Overwrites a secret with zeros in a way the compiler cannot drop as a dead store.
void wipeSecret(void* data, std::size_t size) noexcept;

}  // namespace talvio
