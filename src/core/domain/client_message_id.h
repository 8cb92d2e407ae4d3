#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

namespace talvio {

// Identifies a message made on this device from the moment it is composed; the
// message keeps it after the backend has accepted it. Holds nothing but the text:
// for a new id, a random UUID version 4 in lower-case hexadecimal, 36 characters.
class ClientMessageId {
 public:
  // Wraps a stored or received id as it is.
  explicit ClientMessageId(QString value) : value_(std::move(value)) {}

  // A new id from the operating system's secure random source.
  static ClientMessageId generate();
  // The id that generate() makes from these 16 random bytes: the version and
  // variant bits are set, everything else is kept.
  static ClientMessageId fromRandomBytes(const std::array<std::uint8_t, 16>& bytes);

  const QString& value() const { return value_; }
  // The id itself ("0f8e…-…"), as it is stored and sent.
  QString toString() const { return value_; }

  bool operator==(const ClientMessageId&) const = default;

 private:
  QString value_;
};

inline std::size_t qHash(const ClientMessageId& id, std::size_t seed = 0) { return qHash(id.value(), seed); }

}  // namespace talvio

template <>
struct std::hash<talvio::ClientMessageId> {
  std::size_t operator()(const talvio::ClientMessageId& id) const noexcept { return qHash(id.value()); }
};
