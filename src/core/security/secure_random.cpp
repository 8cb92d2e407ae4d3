/*
 * Asks OpenSSL for 16 random bytes and turns to Qt's system generator when that call throws or
 * reports failure.
 */
#include "core/security/secure_random.h"

#include "core/security/crypto_library.h"

#include <QRandomGenerator>

#include <exception>

namespace talvio {

std::array<std::uint8_t, 16> secureRandom16() {
  std::array<std::uint8_t, 16> bytes{};
  bool filled = false;
  try {
    filled = crypto().randomBytes(bytes.data(), static_cast<int>(bytes.size())) == 1;
  } catch (const std::exception&) {
  }
  // Overwrites the whole array, so nothing from a failed first attempt remains.
  if (!filled) QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
  return bytes;
}

}  // namespace talvio
