/*
 * Zeroes the buffer on Windows through the Win32 call SecureZeroMemory.
 */
#include "core/security/secret_wipe.h"

#include <windows.h>

namespace talvio {

void wipeSecret(void* data, std::size_t size) noexcept { ::SecureZeroMemory(data, size); }

}  // namespace talvio
