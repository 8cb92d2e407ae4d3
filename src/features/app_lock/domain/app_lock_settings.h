#pragma once

#include <QDateTime>
#include <QString>
#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <optional>

namespace talvio {

// A salted PIN hash. Its text form never shows salt or hash.
struct PinHash {
  QString algorithm;
  qint64 iterations = 0;
  // Standard Base64 with padding.
  QString salt;
  QString hash;

  nlohmann::json toJson() const;
  // Throws std::invalid_argument for a missing key or a value of the wrong type.
  static PinHash fromJson(const nlohmann::json& json);
  QString toString() const;
  bool operator==(const PinHash&) const = default;
};

// The stored app lock choices.
struct AppLockSettings {
  PinHash pin;
  bool biometricsEnabled = false;
  std::optional<std::chrono::microseconds> autoLock{};

  nlohmann::json toJson() const;
  static AppLockSettings fromJson(const nlohmann::json& json);
  QString toString() const;
  std::size_t hash() const;
  bool operator==(const AppLockSettings&) const = default;
};

// The stored count of wrong PINs and the end of a running wait.
struct PinAttempts {
  int failed = 0;
  std::optional<QDateTime> waitUntil{};

  bool isEmpty() const { return failed == 0 && !waitUntil; }
  nlohmann::json toJson() const;
  static PinAttempts fromJson(const nlohmann::json& json);
  QString toString() const;
  bool operator==(const PinAttempts&) const = default;
};

}  // namespace talvio
