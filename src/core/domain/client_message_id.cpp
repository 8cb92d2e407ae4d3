/*
 * Formats 16 random bytes as UUID text; drawing the bytes is a separate step, so the same bytes
 * give the same id.
 */
#include "core/domain/client_message_id.h"

#include "core/security/secure_random.h"

namespace talvio {

ClientMessageId ClientMessageId::generate() { return fromRandomBytes(secureRandom16()); }

ClientMessageId ClientMessageId::fromRandomBytes(const std::array<std::uint8_t, 16>& bytes) {
  std::array<std::uint8_t, 16> b = bytes;
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  QString text;
  text.reserve(36);
  for (std::size_t i = 0; i < b.size(); ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 digits, 36 characters in all.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += QLatin1Char('-');
    text += QLatin1Char(kHex[b[i] >> 4]);
    text += QLatin1Char(kHex[b[i] & 0x0F]);
  }
  return ClientMessageId(std::move(text));
}

}  // namespace talvio
