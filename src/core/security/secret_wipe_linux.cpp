/*
 * Zeroes the buffer on Linux through the C library's explicit_bzero.
 */
#include "core/security/secret_wipe.h"

#include <string.h>

namespace talvio {

void wipeSecret(void* data, std::size_t size) noexcept { ::explicit_bzero(data, size); }

}  // namespace talvio
