#include "core/security/secure_random.h"

#include <QRandomGenerator>

#include <openssl/rand.h>

namespace talvio {

std::array<std::uint8_t, 16> secureRandom16() {
  std::array<std::uint8_t, 16> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
  }
  return bytes;
}

}  // namespace talvio
