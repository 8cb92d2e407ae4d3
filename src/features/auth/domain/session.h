#pragma once

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>

namespace talvio {

// The signed-in session as the backend granted it.
struct Session {
  QString userId;
  // The backend's session record id.
  QString deviceId;
  QString accessToken;
  // Always empty: nothing reads or renews it.
  QString refreshToken;
  QDateTime expiresAt;

  // The five keys in order; "expiresAt" as ISO-8601 UTC with milliseconds.
  nlohmann::ordered_json toJson() const;
  // All five keys with text values and a readable "expiresAt", or nothing.
  static std::optional<Session> fromJson(const nlohmann::json& json);

  // "Session(userId: u, deviceId: d, expiresAt: ..., tokens: <redacted>)".
  QString toString() const;
  std::size_t hash() const;
  bool operator==(const Session&) const = default;
};

}  // namespace talvio

template <>
struct std::hash<talvio::Session> {
  std::size_t operator()(const talvio::Session& s) const noexcept { return s.hash(); }
};
