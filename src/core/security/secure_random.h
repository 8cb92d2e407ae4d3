#pragma once

#include <array>
#include <cstdint>

namespace talvio {

// 16 bytes for identifiers: from OpenSSL, or from the kernel's source when
// OpenSSL is missing or could not seed its generator (which is what it would
// have read).
std::array<std::uint8_t, 16> secureRandom16();

}  // namespace talvio
